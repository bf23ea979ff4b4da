/*
 * Both values come from the configuration record, except that a node directory that is set, even
 * to empty text, wins.
 */
#include "expand/system_macros.h"

namespace tolvek {

std::string_view new_user_password(const HostData& host) {
  return host.syscfg.text(*host.newuserpw);
}

std::string temporary_directory(const HostData& host) {
  if (host.node_tempdir) return *host.node_tempdir;
  return std::string(host.syscfg.text(field(kConfigrec, "tempdir")));
}

}  // namespace tolvek
