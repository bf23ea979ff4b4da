#include "expand/system_macros.h"

namespace tolvek {

std::string_view new_user_password(const HostData& host) {
  return host.syscfg.text(*host.newuserpw);
}

}  // namespace tolvek
