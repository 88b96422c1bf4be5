// Runs the Khronos glTF validator on each file named on the command line
// (a .glb, or a .gltf with its buffer beside it) and prints every message
// of severity error, warning or information, one line each. Exits 1 when
// any file has an error or a warning, 2 when one cannot be read.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

const severities = ['error', 'warning', 'information', 'hint'];

async function check(file) {
  const bytes = fs.readFileSync(file);
  const report = await validator.validateBytes(new Uint8Array(bytes), {
    uri: path.basename(file),
    maxIssues: 0,
    externalResourceFunction: (uri) =>
      fs.promises.readFile(path.resolve(path.dirname(file), decodeURIComponent(uri))),
  });
  let shown = 0;
  for (const message of report.issues.messages) {
    if (message.severity <= 2 && ++shown <= 20) {
      console.log(`${file}: ${severities[message.severity]} ${message.code} ${message.pointer || ''}: ${message.message}`);
    }
  }
  if (shown > 20) console.log(`${file}: ${shown - 20} more messages`);
  return report.issues.numErrors + report.issues.numWarnings;
}

(async () => {
  let faults = 0;
  for (const file of process.argv.slice(2)) {
    try {
      faults += await check(file);
    } catch (error) {
      console.log(`${file}: ${error}`);
      process.exit(2);
    }
  }
  process.exit(faults > 0 ? 1 : 0);
})();
