// Drives the built ormivale-mcp with the official Model Context Protocol TypeScript SDK client,
// as an AI assistant would: connect, list the tools, call each one on two fixture scans, then
// turn the setting off and see the refusal come back as a tool error.
//
// Usage: node check.mjs <path of ormivale-mcp> <folder holding older.ormivale and newer.ormivale>
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const [serverPath, fixtures] = process.argv.slice(2);
if (!serverPath || !fixtures) {
  console.error("usage: node check.mjs <ormivale-mcp> <fixture folder>");
  process.exit(2);
}

const refusal =
  "Ormivale doesn’t let AI assistants read its scans. To allow it, open Ormivale, press Ctrl+, to open Settings, " +
  "and turn on Let AI assistants read scan results.";

// A home folder of its own: the settings file, and the saved scans where the server's walk finds them.
const home = fs.mkdtempSync(path.join(os.tmpdir(), "ormivale-sdk-"));
const settingsFolder = path.join(home, ".config", "ormivale");
fs.mkdirSync(settingsFolder, { recursive: true });
const settings = path.join(settingsFolder, "settings.json");
const allow = (allowed) => fs.writeFileSync(settings, JSON.stringify({ areAIAssistantsAllowed: allowed }));
const scans = path.join(home, "Scans");
fs.mkdirSync(scans);
const older = path.join(scans, "older.ormivale");
const newer = path.join(scans, "newer.ormivale");
fs.copyFileSync(path.join(fixtures, "older.ormivale"), older);
fs.copyFileSync(path.join(fixtures, "newer.ormivale"), newer);
allow(true);

const transport = new StdioClientTransport({
  command: path.resolve(serverPath),
  args: [],
  env: { HOME: home, PATH: process.env.PATH ?? "/usr/bin:/bin", TZ: "UTC" },
  stderr: "inherit",
});
const client = new Client({ name: "ormivale-sdk-check", version: "1.0.0" });

let failed = false;
const step = async (name, body) => {
  try {
    await body();
    console.log(`ok - ${name}`);
  } catch (error) {
    failed = true;
    console.log(`not ok - ${name}\n  ${String(error?.stack ?? error).replaceAll("\n", "\n  ")}`);
  }
};
const text = (result) => {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  return result.content[0].text;
};

try {
  await step("connects and negotiates a protocol version", async () => {
    await client.connect(transport);
    const info = client.getServerVersion();
    assert.equal(info.name, "ormivale");
    assert.equal(info.title, "Ormivale");
    assert.ok(client.getServerCapabilities()?.tools, "the server offers tools");
    assert.match(client.getInstructions() ?? "", /find_saved_scans/);
  });

  await step("lists the five tools", async () => {
    const { tools } = await client.listTools();
    assert.deepEqual(
      tools.map((tool) => tool.name),
      ["find_saved_scans", "list_folder", "largest_files", "space_by_kind", "compare_scans"],
    );
    for (const tool of tools) assert.equal(tool.annotations?.readOnlyHint, true, tool.name);
  });

  await step("answers ping", async () => {
    await client.ping();
  });

  const calls = [
    ["find_saved_scans", {}, (answer) => assert.ok(answer.includes(older) && answer.includes(newer), answer)],
    ["list_folder", { scan: newer }, (answer) => assert.match(answer, /^- /m)],
    ["largest_files", { scan: newer, limit: 5 }, (answer) => assert.match(answer, /Largest files, at any depth:/)],
    ["space_by_kind", { scan: newer }, (answer) => assert.match(answer, /Space by kind, largest first:/)],
    ["compare_scans", { older, newer }, (answer) => assert.match(answer, /Across the whole scan:/)],
  ];
  for (const [name, args, check] of calls) {
    await step(`calls ${name}`, async () => {
      const result = await client.callTool({ name, arguments: args });
      assert.equal(result.isError, false, text(result));
      check(text(result));
    });
  }

  await step("a bad path is a tool error, not a protocol error", async () => {
    const result = await client.callTool({ name: "list_folder", arguments: { scan: path.join(home, "missing.ormivale") } });
    assert.equal(result.isError, true);
    assert.match(text(result), /^There’s no saved scan at /);
  });

  await step("refuses every tool once the setting is off", async () => {
    allow(false);
    for (const [name, args] of calls) {
      const result = await client.callTool({ name, arguments: args });
      assert.equal(result.isError, true, name);
      assert.equal(text(result), refusal, name);
    }
  });

  await step("an unknown tool is a protocol error", async () => {
    await assert.rejects(client.callTool({ name: "delete_everything", arguments: {} }), /no tool named delete_everything/);
  });
} finally {
  await step("the server ends when its input closes", async () => {
    await client.close();
  });
  fs.rmSync(home, { recursive: true, force: true });
}

process.exit(failed ? 1 : 0);
