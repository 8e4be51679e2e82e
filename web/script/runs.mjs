// What a run found and its steps, and the earlier runs, each drawn from its
// record: the live run's parts with the ids that the page's controls and
// labels name, an earlier run's with none of them, so that nothing of it
// refers to the live run.

import {divisionOf, wordsOf} from "./words.mjs";
import {spanOf} from "./spans.mjs";

function element(tag, {id, className, text} = {}, ...children) {
  const made = document.createElement(tag);
  if (id) {
    made.id = id;
  }
  if (className) {
    made.className = className;
  }
  if (text !== undefined) {
    made.textContent = text;
  }
  made.append(...children);
  return made;
}

const LABELS = ["q", "r", "s", "t", "Division"];

function stepRow(rows, index, divisorRow) {
  const {quotient, remainder, s, t} = rows[index];
  const row = element("tr", {className: index === divisorRow ? "divisor" : ""});
  const step = element("th", {text: index < 2 ? "start" : `${index - 1}`});
  step.scope = "row";
  row.append(step);
  const cells = [index < 2 ? "" : quotient, remainder, s, t, index < 2 ? "" : divisionOf(rows, index)];
  cells.forEach((value, column) => {
    const cell = element("td", {text: `${value}`});
    cell.dataset.label = LABELS[column];
    row.append(cell);
  });
  if (index === divisorRow) {
    row.lastChild.append(element("strong", {
      className: "divisor-note", text: ` (the greatest common divisor, ${remainder})`}));
  }
  return row;
}

// `live` gives the parts their ids; `level` is their headings' level.
function withIds(live) {
  return (name) => (live ? name : undefined);
}

export function findingsOf(record, {live, address}) {
  const id = withIds(live);
  const words = wordsOf(record);
  const reduction = element("p", {id: id("findings-reduction"), text: words.reduction || ""});
  reduction.hidden = !words.reduction;
  const link = element("a", {id: id("run-link"), text: address});
  link.href = address.slice(address.indexOf("#"));
  return [
    reduction,
    element("p", {id: id("findings-answer"), text: words.answer}),
    element("p", {text: "A link to this pair, to copy, or to follow for a run of its own: "},
            link),
  ];
}

export function stepsOf(record, {live, level, runNumber}) {
  const id = withIds(live);
  const words = wordsOf(record);
  const {rows} = record;
  const divisorRow = rows.length - 2;
  const header = element("tr", {}, ...["Step", "Quotient q", "Remainder r", "s", "t", "Division"]
    .map((name) => {
      const cell = element("th", {text: name});
      cell.scope = "col";
      return cell;
    }));
  const table = element("table", {id: id("steps-table"), className: "steps-table"},
                        element("caption", {id: id("steps-caption"),
                                            text: "The extended Euclidean algorithm"}),
                        element("thead", {}, header),
                        element("tbody", {}, ...rows.map((_, index) => stepRow(rows, index, divisorRow))));
  const frame = element("div", {className: "table-frame"}, table);
  frame.tabIndex = 0;
  frame.setAttribute("role", "region");
  frame.setAttribute("aria-label", live ? "The steps' table" : `Run ${runNumber}: the steps' table`);
  const parts = [
    element("p", {id: id("steps-method"), text: words.method}),
    frame,
    element("p", {id: id("steps-result"), text: words.result}),
  ];
  if (words.backSubstitution) {
    parts.push(
      element(`h${level + 1}`, {text: "The back-substitution"}),
      element("p", {text: "From the last division, each remainder replaced by the division " +
                    "that left it, from the bottom of the table up:"}),
      element("ol", {id: id("steps-back-substitution"), className: "back-substitution"},
              ...words.backSubstitution.map((line) => element("li", {text: line}))),
      element("p", {id: id("steps-back-substitution-end"), text: words.backSubstitutionEnd}));
  }
  return {heading: words.heading, parts};
}

// A run's label: its number, its pair and its answer, or how it ended.
export function labelOf(run) {
  const said = run.steps ? wordsOf(run.steps).summary : "no pair entered";
  return `Run ${run.number}: ${said}`;
}

// An earlier run, whole: its screen, how it ended, what it found and its
// steps, under its label.
export function earlierRunOf(run, address) {
  const article = element("article", {className: "earlier-run"},
                          element("h3", {text: labelOf(run)}),
                          element("pre", {}, ...run.parts.map(spanOf)));
  const ending = element("p", {className: "status", text: run.ending.words},
                         element("small", {className: "exit-status", text: run.ending.detail}));
  article.append(ending);
  if (run.steps) {
    const found = element("div", {className: "findings"},
                          element("h4", {text: "What the run found"}),
                          ...findingsOf(run.steps, {live: false, address}));
    const {heading, parts} = stepsOf(run.steps, {live: false, level: 4, runNumber: run.number});
    const steps = element("div", {className: "steps"}, element("h4", {text: heading}), ...parts);
    article.append(found, steps);
  }
  return article;
}
