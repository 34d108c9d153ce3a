#include "platform/Shell.h"

namespace Platform {
namespace {
NullShell nullShell;
Shell *active = nullptr;
} // namespace

Shell &shell() { return active ? *active : nullShell; }

void setShell(Shell *s) { active = s; }

} // namespace Platform
