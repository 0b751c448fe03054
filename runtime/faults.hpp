#pragma once
// The runtime's own side of its signal handling; the layer above plugs in through
// runtime/hooks.hpp.

namespace termdemo::runtime::detail {

// Processor faults, termination signals and stops from outside; part of start-up.
void install_signal_handlers();

// std::terminate: the terminal back as after a fault, then the handler that was there.
void install_terminate_handler();

}  // namespace termdemo::runtime::detail
