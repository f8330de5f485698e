// Time from the start of `tovanel --headless` to the first painted form of a new data
// folder (the administrator setup, the form a first start shows), over a few runs.
// Run by hand after a build (and `npm ci` in tests/e2e): node bench/frontend_first_paint.mjs [runs]
import { launchChromium, spawnHeadless } from "../tests/e2e/program.js";

const runs = Number(process.argv[2] ?? 5);
const browser = await launchChromium();
const times = [];
for (let i = 0; i < runs; i++) {
  const started = performance.now();
  const program = await spawnHeadless({}, { stderr: "ignore" });
  const page = await browser.newPage();
  await page.goto(`${program.base}#key=${encodeURIComponent(program.key)}`);
  await page.getByText("Configurare cont administrator").waitFor();
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  times.push(performance.now() - started);
  await page.close();
  program.stop();
}
await browser.close();
times.sort((a, b) => a - b);
console.log(`first painted form: median ${times[Math.floor(times.length / 2)].toFixed(0)} ms, ` +
  `min ${times[0].toFixed(0)} ms, max ${times[times.length - 1].toFixed(0)} ms over ${runs} runs`);
