// The program file's name without its extension, taken at run time.
#pragma once

#include <QString>

namespace platform {

QString executableName();

} // namespace platform
