// Firefox for the page's tests, through puppeteer-core over WebDriver BiDi:
// Debian has firefox-esr but no geckodriver, so Selenium cannot drive it.
// modinv_testing/browsers.py sends one request a line on standard input, as
// JSON, and reads one answer a line on standard output: {"value": ...} or
// {"error": "..."}. The few requests are what the tests ask of a browser.
//
// Usage: node firefox_driver.mjs FIREFOX
import puppeteer from "puppeteer-core";
import readline from "node:readline";

// Selenium's key codes, as modinv_testing/browsers.py writes them in its keys.
const KEYS = {"\ue000": null, "\ue007": "Enter", "\ue008": "Shift", "\ue009": "Control"};

const browser = await puppeteer.launch({
  browser: "firefox",
  executablePath: process.argv[2],
  headless: true,
});
const page = await browser.newPage();
let requests = [];
let messages = [];
page.on("request", (request) => requests.push(request.url()));
page.on("console", (message) => messages.push(`${message.type()}: ${message.text()}`));
page.on("pageerror", (error) => messages.push(`error: ${error}`));

// Types `keys` where the focus is: characters as typed, Enter, and Control
// and Shift held from their codes to the next null code, as Selenium's
// send_keys does.
async function press(keys) {
  const held = [];
  for (const key of keys) {
    if (!(key in KEYS)) {
      await page.keyboard.type(key);
    } else if (KEYS[key] === "Control" || KEYS[key] === "Shift") {
      await page.keyboard.down(KEYS[key]);
      held.push(KEYS[key]);
    } else if (KEYS[key] === "Enter") {
      await page.keyboard.press("Enter");
    } else {
      while (held.length) {
        await page.keyboard.up(held.pop());
      }
    }
  }
  while (held.length) {
    await page.keyboard.up(held.pop());
  }
}

const requestsServed = {
  get: async ({url}) => {
    await page.goto(url, {waitUntil: "load"});
  },
  reload: async () => {
    await page.reload({waitUntil: "load"});
  },
  viewport: async ({width, height}) => page.setViewport({width, height}),
  url: async () => page.url(),
  version: async () => browser.version(),
  // An expression that modinv_testing/browsers.py built, evaluated as the protocol's own
  // code, which the page's Content-Security-Policy does not bind.
  evaluate: async ({expression}) => page.evaluate(expression),
  type: async ({id, keys}) => {
    await page.focus(`#${id}`);
    await press(keys);
  },
  press: async ({keys}) => press(keys),
  click: async ({id}) => page.click(`#${id}`),
  // A script run before the page's own on every page loaded from now on,
  // and its end.
  preload: async ({source}) => (await page.evaluateOnNewDocument(source)).identifier,
  unpreload: async ({script}) => page.removeScriptToEvaluateOnNewDocument(script),
  requests: async () => requests.splice(0),
  console: async () => messages.splice(0),
  quit: async () => {
    await browser.close();
    process.exit(0);
  },
};

for await (const line of readline.createInterface({input: process.stdin})) {
  const request = JSON.parse(line);
  let answer;
  try {
    answer = {value: (await requestsServed[request.op](request)) ?? null};
  } catch (error) {
    answer = {error: `${error}`};
  }
  process.stdout.write(JSON.stringify(answer) + "\n");
}
await browser.close();
