// The page of quarvel-check --html in headless Chromium, with scripts off and every request
// refused: the summary, the verdicts, the columns named by the form and the marked cells with
// what each expects; a screenshot is kept beside the page.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

test("the report page shows the summary and the marked cells", async () => {
  const browser = await chromium.launch({
    executablePath: process.env.LUMBRA_CHROMIUM,
    headless: true,
    args: ["--headless=new", "--no-sandbox", "--disable-gpu"],
  });
  try {
    const context = await browser.newContext({ javaScriptEnabled: false });
    const page = await context.newPage();
    const requests = [];
    page.on("request", (request) => {
      if (!request.url().startsWith("file:")) requests.push(request.url());
    });
    const file = path.resolve("report.html");
    await page.goto(pathToFileURL(file).href);
    assert.deepEqual(requests, [], "the page fetched something");

    const summary = await page.locator(".summary").innerText();
    assert.match(summary, /適合 1件/);
    assert.match(summary, /内容に誤りあり 2件/);

    const faulty = page.locator("section.file", { hasText: "HOI020_4.0_content-errors.csv" });
    assert.match(await faulty.locator("h2").innerText(), /内容に誤りあり/);
    const headers = await faulty.locator("thead th").allInnerTexts();
    assert.ok(headers.some((h) => h.includes("金額")), headers.join("|"));
    const marked = faulty.locator("td.fault");
    assert.equal(await marked.count(), 3);
    // The other cells of the two faulty dates are marked as their parts.
    assert.equal(await faulty.locator("td.date").count(), 6);
    const amount = marked.filter({ hasText: "2800000円" });
    assert.equal(await amount.count(), 1);
    assert.ok(await amount.isVisible());
    assert.match(await amount.locator(".expects").innerText(), /半角数字15桁まで/);
    // The marking shows: the cell's colour differs from an unmarked one.
    const colour = await amount.evaluate((cell) => getComputedStyle(cell).backgroundColor);
    assert.equal(colour, "rgb(255, 212, 212)");

    const layout = page.locator("section.file", { hasText: "HOI020_4.0_layout.csv" });
    assert.match(await layout.innerText(), /2行目: 20列（この様式は18列）/);

    await page.setViewportSize({ width: 1400, height: 900 });
    await page.screenshot({ path: "report.png", fullPage: true });
  } finally {
    await browser.close();
  }
});
