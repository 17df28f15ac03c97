// The page's style sheet, inline in its <head>: readable from a phone's
// width up, and the result never told by colour alone.
#ifndef REPORT_CHECK_RENDER_HTML_STYLE_H
#define REPORT_CHECK_RENDER_HTML_STYLE_H

// Styles the page from one raw string, which ends at the first parenthesis followed by a quote, so
// no rule may contain that pair. Its selectors are tied to the class names that the markup
// carries, such as differing-bin, stem and point in the spectrum, and have to change with them. A
// row is a grid of four columns, with "both" spanning the last two. Below 720px it shrinks to two,
// the heading row goes, and ::before labels take its place. That media block has to stay last,
// since its rules win over equally specific ones only by coming later.
constexpr const char* html_style = R"(
:root { color-scheme: light; --identical: #2b8a3e; --different: #c92a2a; --not-a-report: #e67700; }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.45 system-ui, -apple-system, "Segoe UI", sans-serif; color: #212529; background: #f8f9fa; }
main { max-width: 1240px; margin: 0 auto; padding: 12px; }
nav.contents { background: #fff; border: 1px solid #dee2e6; border-radius: 6px; margin: 0 0 20px; padding: 8px 16px; overflow-wrap: anywhere; }
nav.contents .counts { font-weight: 600; margin: 0; }
section.verdict { background: #fff; border: 1px solid #dee2e6; border-radius: 6px; margin: 0 0 20px; padding: 0 16px 16px; }
.result { margin: 0 -16px 12px; padding: 12px 16px; border-radius: 6px 6px 0 0; color: #fff; }
.result.identical { background: var(--identical); }
.result.different { background: var(--different); }
.result.not-a-report { background: var(--not-a-report); color: #212529; }
.result h1 { margin: 0; font-size: 1.6em; letter-spacing: .02em; }
.result p { margin: 2px 0 0; overflow-wrap: anywhere; }
h2 { font-size: 1.2em; margin: 18px 0 6px; }
h3 { font-size: 1em; margin: 14px 0 4px; }
h3 .summary { font-weight: normal; }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: 2px 14px; margin: 0; }
dl.facts dt { font-weight: 600; }
dl.facts dd { margin: 0; overflow-wrap: anywhere; }
ul { margin: 4px 0; padding-left: 1.3em; }
.hints li { margin: 4px 0; }
code, .text, pre { font-family: ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; font-size: 13px; }
.lines { border: 1px solid #dee2e6; border-radius: 4px; }
.row { display: grid; grid-template-columns: 4.2em 4.6em 1fr 1fr; gap: 0 10px; padding: 1px 8px; border-top: 1px solid #f1f3f5; }
.row.head { font-weight: 600; background: #f1f3f5; border-top: 0; }
.row .text { tab-size: 4; white-space: pre-wrap; overflow-wrap: anywhere; }
.row .both { grid-column: 3 / 5; }
.row.differs { background: #fff5f5; border-left: 4px solid var(--different); padding-left: 4px; }
.row.differs .captured mark { background: #ffc9c9; color: inherit; text-decoration: underline wavy #c92a2a; }
.row.differs .expected mark { background: #b2f2bb; color: inherit; text-decoration: underline #2b8a3e; }
.row .missing { font-style: italic; color: #868e96; }
.num { color: #868e96; font-variant-numeric: tabular-nums; }
details.same > summary { cursor: pointer; padding: 2px 8px; color: #495057; background: #f8f9fa; border-top: 1px solid #f1f3f5; }
details.same[open] > summary { background: #e9ecef; }
.byte { color: #c2255c; background: #fff0f6; border-radius: 2px; }
svg.spectrum { width: 100%; height: auto; display: block; background: #fff; border: 1px solid #dee2e6; border-radius: 4px; }
svg.spectrum text { font: 13px system-ui, sans-serif; fill: #343a40; }
svg.spectrum .tick { font-size: 11px; fill: #495057; }
svg.spectrum .grid line { stroke: #e9ecef; }
svg.spectrum .harmonics { fill: #fff3d6; }
svg.spectrum .band-label { fill: #a06000; font-size: 11px; }
svg.spectrum .differing-bin, svg.spectrum .differing-key { fill: #ff6b6b; fill-opacity: .28; }
svg.spectrum .expected .stem { stroke: #5b7fa8; stroke-width: 2; }
svg.spectrum .expected .point, svg.spectrum .expected-key { fill: #5b7fa8; }
svg.spectrum .captured .point, svg.spectrum .captured-key { fill: none; stroke: #d9480f; stroke-width: 1.6; }
pre.capture-bytes { white-space: pre-wrap; overflow-wrap: anywhere; background: #f8f9fa; padding: 8px; border-radius: 4px; tab-size: 8; }
pre.text-verdict { white-space: pre-wrap; overflow-wrap: anywhere; background: #f8f9fa; padding: 8px; border-radius: 4px; }
@media (max-width: 720px) {
  main { padding: 4px; }
  section.verdict { padding: 0 8px 10px; }
  .result { margin: 0 -8px 10px; padding: 10px 8px; }
  dl.facts { grid-template-columns: 1fr; }
  dl.facts dd { margin-bottom: 4px; }
  .row { grid-template-columns: 3.4em 1fr; }
  .row.head { display: none; }
  .row .line-number::before { content: "line "; }
  .row .captured, .row .expected, .row .both { grid-column: 1 / 3; }
  .row.differs .captured::before { content: "captured: "; font-family: system-ui, sans-serif; color: #868e96; }
  .row.differs .expected::before { content: "expected: "; font-family: system-ui, sans-serif; color: #868e96; }
}
)";

#endif
