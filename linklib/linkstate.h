// Internal to the vl-com library (not exported): what the port-setup dialog needs of the
// link state. It sets the link target without test-opening the port.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "serialport.h"

namespace vlcom {
// Stores the port name and baud rate used by the next VlCOMOpenPort.
void setLinkTarget(const std::string& port, int32_t baud);
// The lock of the serialised exports: while it is held no other thread opens a port.
std::unique_lock<std::mutex> exportLock();
// The port test of the dialog's list, under exportLock(): the port this library holds is
// reported in use and not opened again.
serial::OpenResult probeListedPort(const std::string& port);
}  // namespace vlcom
