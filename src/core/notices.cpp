/*
 * Hands out the registered notices, falling back to a do-nothing instance.
 */
#include "core/notices.h"

namespace {
Notices silent;
Notices* registered = nullptr;
}  // namespace

Notices& notices() { return registered ? *registered : silent; }

void register_notices(Notices* n) { registered = n; }
