// The page's script and style, linted in CI (.ci/run): ESLint's recommended
// rules for both, the script as the browser's modules run it.
import js from "@eslint/js";
import css from "@eslint/css";

const BROWSER = Object.fromEntries([
  "window", "document", "performance", "TextEncoder", "TextDecoder", "DecompressionStream",
  "atob", "Uint8Array", "DataView", "WebAssembly",
].map((name) => [name, "readonly"]));

export default [
  {
    files: ["script/**/*.mjs"],
    ...js.configs.recommended,
    languageOptions: {ecmaVersion: 2021, sourceType: "module", globals: BROWSER},
    rules: {...js.configs.recommended.rules, "prefer-const": "error", "no-var": "error",
            eqeqeq: "error"},
  },
  {
    files: ["**/*.css"],
    plugins: {css},
    language: "css/css",
    ...css.configs.recommended,
    rules: {
      ...css.configs.recommended.rules,
      // A system's monospace font where it has one; the fonts after it elsewhere.
      "css/use-baseline": ["error", {allowPropertyValues: {"font-family": ["ui-monospace"]}}],
    },
  },
];
