#pragma once

namespace kalvestrin {

// The last FFT bin of each of the 20 bands; band 0 starts at bin 1, every other band one bin
// after its predecessor's last. Bins 0 and 718 to 1023 belong to no band.
inline constexpr int kBandLastBin[20] = {7,   15,  24,  35,  47,  61,  77,  96,  118, 142,
                                         170, 203, 240, 284, 333, 390, 455, 530, 617, 717};

}  // namespace kalvestrin
