#!/usr/bin/env node
// Totals the cost lines of a piece's notes.
// Usage: spend.mjs <notes.md>...
// A cost line is a list item ending in "cost: <amount> <currency>", such as
// "- stock photo, example.com, licence 123, cost: 12.50 EUR". Prints one
// total per currency.
import { readFileSync } from "node:fs";

const files = process.argv.slice(2);
if (files.length === 0) {
  console.error("usage: spend.mjs <notes.md>...");
  process.exit(2);
}
const totals = new Map();
for (const file of files) {
  for (const line of readFileSync(file, "utf8").split("\n")) {
    const m = line.match(/cost:\s*([0-9]+(?:\.[0-9]+)?)\s+([A-Z]{3})\s*$/);
    if (!m) continue;
    totals.set(m[2], (totals.get(m[2]) ?? 0) + Number(m[1]));
  }
}
for (const [currency, amount] of [...totals].sort()) {
  console.log(`${amount.toFixed(2)} ${currency}`);
}
