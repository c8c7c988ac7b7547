#!/usr/bin/env bash
# The ENiGMA½ guide's menu snippets, parsed as that board parses its menu
# files (hjson): each must parse, and the command must lead to the door's
# menu, whose arguments start the door the way the guide says. Exit 77 (a
# skip) where node or its hjson module is missing: scripts/install-deps.sh
# installs both.
set -euo pipefail
source_dir=$1
modules="$source_dir/build-deps/node/node_modules"
if ! command -v node >/dev/null || [ ! -d "$modules/hjson" ]; then
  echo "skipped: node and the hjson module (in $modules) are needed; run scripts/install-deps.sh"
  exit 77
fi
NODE_PATH="$modules" node - "$source_dir/docs/enigma.md" <<'SCRIPT'
const fs = require('fs');
const Hjson = require('hjson');
const assert = require('assert');
const guide = fs.readFileSync(process.argv[2], 'utf8');
const blocks = [...guide.matchAll(/```hjson\n([\s\S]*?)```/g)].map(match => Hjson.parse(match[1]));
assert.strictEqual(blocks.length, 3, 'the stdio menu, the command and the socket menu');
const [stdio, command, socketMode] = blocks;
assert.strictEqual(command.action, '@menu:' + Object.keys(stdio)[0]);
assert.strictEqual(command.value.command, 'TARVELL');
for (const [menu, io] of [[stdio.doorTarvell, 'stdio'], [socketMode.doorTarvellSocket, 'socket']]) {
  assert.strictEqual(menu.module, 'abracadabra');
  assert.strictEqual(menu.config.io, io);
  assert.strictEqual(menu.config.dropFileType, 'DOOR');
  assert.ok(Array.isArray(menu.config.args), 'args is a list');
}
assert.deepStrictEqual(stdio.doorTarvell.config.args.slice(1), ['DROP={dropFilePath}', 'NODE={node}', 'LINE=STDIO']);
assert.match(socketMode.doorTarvellSocket.config.args[1], /^exec 3<>\/dev\/tcp\/127\.0\.0\.1\/\{srvPort\} && exec .*LINE=FD:3 NOTELNET$/);
console.log('the guide\'s ' + blocks.length + ' menu snippets parse as hjson');
SCRIPT
