#pragma once

// The library is built with hidden visibility; what callers outside it use is marked.
#define VESK_QRV_EXPORT __attribute__((visibility("default")))
