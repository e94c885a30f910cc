#pragma once

#include <vesk/qrv/Export.hpp>

// The module's entry points: the host calls the first once after loading the library; the second
// does nothing. Ordinary C++ linkage.
VESK_QRV_EXPORT void PXInitialize_vesk_qrv();
VESK_QRV_EXPORT void PXTerminate_vesk_qrv();
