// Placeholders until the MD2 and MDX readers and the script writer exist:
// each fails with a clear reason, so the driver reports the mode as not
// available instead of pretending to convert.
#include "formats/md2_reader.h"
#include "formats/mdx_reader.h"
#include "model/status.h"
#include "scriptout/script_writer.h"

int32_t readMd2Frame(const std::string&, int32_t, Model&, std::string* reason) {
  if (reason) *reason = "reading MD2 files is not available in this build";
  return kCannotOpen;
}

int32_t readMdxFrame(const std::string&, int32_t, Model&, std::string* reason) {
  if (reason) *reason = "reading MDX files is not available in this build";
  return kCannotOpen;
}

int32_t writeScript(const std::string&, const Model&, std::string* reason) {
  if (reason) *reason = "writing scripts is not available in this build";
  return kCannotCreate;
}
