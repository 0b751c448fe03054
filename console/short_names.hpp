#pragma once
// Short names for the library's two namespaces, for the project's own tests, benchmarks
// and tools. Never installed: a program using the library picks its own.
#include "termdemo/console.hpp"
#include "termdemo/exit.hpp"

namespace con = termdemo::console;
namespace rt = termdemo::runtime;
