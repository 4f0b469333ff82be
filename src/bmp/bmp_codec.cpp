// Conversion between file rows and the column-major pixel grid, and the fast nearest-colour search used
// when writing indexed files.
//
// Files hold rows and the grid holds columns, so every conversion is a transposition. The codecs work on
// blocks of rows that are already in memory: for each column they walk down the rows of the block, which
// keeps both the block and the few cache lines of each column hot.
#include <algorithm>
#include <climits>
#include <cstring>

// Vector decoding for x86 processors, with the GCC and Clang spellings of run-time checks and per-function targets.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#include <tmmintrin.h>
#define QUORVEL_BMP_SSE2 1
#endif

#include "bmp/bmp_internal.h"

namespace bmp_internal {

std::size_t PaddedRowBytes(int depth, int width) {
    const std::uint64_t dataBytes = (static_cast<std::uint64_t>(depth) * static_cast<std::uint64_t>(width) + 7) / 8;
    return static_cast<std::size_t>((dataBytes + 3) / 4 * 4);
}

void Masks16::ComputeShifts() {
    const auto shiftFor = [](std::uint32_t mask) {
        int shift = 0;
        while (mask > 31) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    redShift = shiftFor(red);
    greenShift = shiftFor(green);
    blueShift = shiftFor(blue);
}

namespace {

// Pointer to the pixel of column i at the block's bottom row; the block's row r is at offset -r.
template <typename Pixel>
Pixel* BlockColumn(Pixel* pixels, int height, int i, int bottomRow) {
    return pixels + static_cast<std::size_t>(i) * static_cast<std::size_t>(height) + bottomRow;
}

// The true-colour depths are transposed in bands of a few rows: for each column, the band's pixels lie next
// to each other in the grid, and the band's rows stay in the first-level cache while the columns go by.
// Sixteen rows make each column's part of a band a whole cache line, fetched from the grid once instead of
// twice. But the band's rows must spread over the first-level cache's 64 sets: with a row stride that is a
// multiple of 2 KiB (a 1024-pixel row at 32 bits is 4 KiB), sixteen rows share one or two sets and evict each
// other, and eight rows are the most that fit.
int BandRows(std::size_t stride) {
    return stride % 2048 == 0 ? 8 : 16;
}
// Each column lies in another page of the grid, where the hardware does not look ahead on its own, so the
// band's pixels a few columns ahead are asked for early.
constexpr int kColumnsAhead = 8;

inline void Prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// Asks early for the part of column i + kColumnsAhead that a band (bandRows rows up from bandBottom) covers.
void PrefetchColumnAhead(const RGBApixel* pixels, int width, int height, int i, int bandBottom, int bandRows) {
    if (i + kColumnsAhead < width) {
        const RGBApixel* ahead = BlockColumn(pixels, height, i + kColumnsAhead, bandBottom);
        Prefetch(ahead);
        Prefetch(ahead - (bandRows - 1));
    }
}

template <int BytesPerPixel, typename StorePixel>
void EncodeBanded(std::uint8_t* dst,
                  std::size_t stride,
                  int rows,
                  ConstGridView grid,
                  int bottomRow,
                  StorePixel store) {
    const int fullBand = BandRows(stride);
    for (int r0 = 0; r0 < rows; r0 += fullBand) {
        const int bandRows = std::min(fullBand, rows - r0);
        const int bandBottom = bottomRow - r0;
        std::uint8_t* band = dst + static_cast<std::size_t>(r0) * stride;
        for (int i = 0; i < grid.width; ++i) {
            PrefetchColumnAhead(grid.pixels, grid.width, grid.height, i, bandBottom, bandRows);
            const RGBApixel* column = BlockColumn(grid.pixels, grid.height, i, bandBottom);
            std::uint8_t* out = band + static_cast<std::size_t>(i) * BytesPerPixel;
            if (BytesPerPixel == 3 && i + 1 < grid.width) {
                // Four bytes at a time: the fourth lands on the next column's first byte, which that column
                // writes afterwards. The last column, next to the padding, goes through `store`.
                for (int r = 0; r < bandRows; ++r, out += stride) {
                    std::memcpy(out, column - r, 4);
                }
            } else {
                for (int r = 0; r < bandRows; ++r, out += stride) {
                    store(*(column - r), out);
                }
            }
        }
    }
}

#ifdef QUORVEL_BMP_SSE2
// 24-bit rows need a byte shuffle to be decoded with vectors; 32-bit rows need only SSE2, which every
// x86-64 processor has.
bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Stores a 4 x 4 block of pixels, e0 to e3 four pixels each of file rows r to r + 3, into four
// columns from `out` (grid row bandBottom - r - 3 of the first column) on. File rows go up the
// picture, so a column takes the block's rows in reverse: the block is transposed in registers and
// each column gets its four pixels in one store.
inline void StoreBlock(RGBApixel* out, std::size_t height, __m128i e0, __m128i e1, __m128i e2, __m128i e3) {
    const __m128i t0 = _mm_unpacklo_epi32(e3, e2);
    const __m128i t1 = _mm_unpacklo_epi32(e1, e0);
    const __m128i t2 = _mm_unpackhi_epi32(e3, e2);
    const __m128i t3 = _mm_unpackhi_epi32(e1, e0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(t0, t1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + height), _mm_unpackhi_epi64(t0, t1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * height), _mm_unpacklo_epi64(t2, t3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * height), _mm_unpackhi_epi64(t2, t3));
}

inline __m128i Load16(const std::uint8_t* in) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
}

// The vector part of a band (see DecodeBanded): file rows 0 to rows - 1 and columns 0 to columns - 1,
// both multiples of 4, in blocks of four by four.
void DecodeBlocks32(const std::uint8_t* band,
                    std::size_t stride,
                    int rows,
                    int columns,
                    GridView grid,
                    int bandBottom) {
    const std::size_t height = static_cast<std::size_t>(grid.height);
    for (int c = 0; c < columns; c += 4) {
        for (int q = 0; q < 4; ++q)
            PrefetchColumnAhead(grid.pixels, grid.width, grid.height, c + q, bandBottom, rows);
        RGBApixel* column = BlockColumn(grid.pixels, grid.height, c, bandBottom);
        const std::uint8_t* in = band + static_cast<std::size_t>(c) * 4;
        for (int r = 0; r < rows; r += 4, in += 4 * stride)
            StoreBlock(column - (r + 3), height, Load16(in), Load16(in + stride), Load16(in + 2 * stride),
                       Load16(in + 3 * stride));
    }
}

__attribute__((target("ssse3"))) void DecodeBlocks24(const std::uint8_t* band,
                                                     std::size_t stride,
                                                     int rows,
                                                     int columns,
                                                     GridView grid,
                                                     int bandBottom) {
    // Pixel k of the 16 bytes loaded is bytes 3k to 3k + 2; Alpha 0.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
    const std::size_t height = static_cast<std::size_t>(grid.height);
    for (int c = 0; c < columns; c += 4) {
        for (int q = 0; q < 4; ++q)
            PrefetchColumnAhead(grid.pixels, grid.width, grid.height, c + q, bandBottom, rows);
        RGBApixel* column = BlockColumn(grid.pixels, grid.height, c, bandBottom);
        const std::uint8_t* in = band + static_cast<std::size_t>(c) * 3;
        for (int r = 0; r < rows; r += 4, in += 4 * stride)
            StoreBlock(column - (r + 3), height, _mm_shuffle_epi8(Load16(in), spread),
                       _mm_shuffle_epi8(Load16(in + stride), spread), _mm_shuffle_epi8(Load16(in + 2 * stride), spread),
                       _mm_shuffle_epi8(Load16(in + 3 * stride), spread));
    }
}
#endif

// Columns, from the left, that the vector decoder takes: whole groups of four whose 16-byte loads stay
// inside the row's own pixel bytes (a caller's row buffer may end right after them). None where the
// processor has no vectors for the depth.
template <int BytesPerPixel>
int VectorColumns(int width) {
#ifdef QUORVEL_BMP_SSE2
    if (BytesPerPixel == 4)
        return width & ~3;
    if (BytesPerPixel == 3 && width >= 6 && HasSsse3()) {
        // The group starting at column c loads bytes 3c to 3c + 15.
        const int lastStart = (3 * width - 16) / 3;
        return std::min(width & ~3, (lastStart / 4 + 1) * 4);
    }
#endif
    (void)width;
    return 0;
}

template <int BytesPerPixel>
void DecodeBlocks(const std::uint8_t* band, std::size_t stride, int rows, int columns, GridView grid, int bandBottom) {
#ifdef QUORVEL_BMP_SSE2
    if (BytesPerPixel == 4)
        DecodeBlocks32(band, stride, rows, columns, grid, bandBottom);
    else if (BytesPerPixel == 3)
        DecodeBlocks24(band, stride, rows, columns, grid, bandBottom);
#else
    (void)band, (void)stride, (void)rows, (void)columns, (void)grid, (void)bandBottom;
#endif
}

template <int BytesPerPixel, typename LoadPixel>
void DecodeBanded(const std::uint8_t* src, std::size_t stride, int rows, GridView grid, int bottomRow, LoadPixel load) {
    const int fullBand = BandRows(stride);
    const int vectorColumns = VectorColumns<BytesPerPixel>(grid.width);
    for (int r0 = 0; r0 < rows; r0 += fullBand) {
        const int bandRows = std::min(fullBand, rows - r0);
        const int bandBottom = bottomRow - r0;
        const std::uint8_t* band = src + static_cast<std::size_t>(r0) * stride;
        // The vectors take whole blocks of four rows by four columns; the pixels left over go one by one.
        const int vectorRows = vectorColumns > 0 ? bandRows & ~3 : 0;
        if (vectorRows > 0)
            DecodeBlocks<BytesPerPixel>(band, stride, vectorRows, vectorColumns, grid, bandBottom);
        for (int i = vectorRows == bandRows ? vectorColumns : 0; i < grid.width; ++i) {
            const int firstRow = i < vectorColumns ? vectorRows : 0;
            PrefetchColumnAhead(grid.pixels, grid.width, grid.height, i, bandBottom, bandRows);
            RGBApixel* column = BlockColumn(grid.pixels, grid.height, i, bandBottom) - firstRow;
            const std::uint8_t* in =
                band + static_cast<std::size_t>(i) * BytesPerPixel + static_cast<std::size_t>(firstRow) * stride;
            if (BytesPerPixel == 3 && i + 1 < grid.width) {
                // Four bytes at a time, the fourth (the next column's first) then cleared as alpha. The last
                // column, next to the padding or the end of the buffer, goes through `load`.
                for (int r = firstRow; r < bandRows; ++r, in += stride) {
                    RGBApixel p;
                    std::memcpy(&p, in, 4);
                    p.Alpha = 0;
                    *(column - (r - firstRow)) = p;
                }
            } else {
                for (int r = firstRow; r < bandRows; ++r, in += stride) {
                    *(column - (r - firstRow)) = load(in);
                }
            }
        }
    }
}

}  // namespace

void DecodeRows(int depth,
                const std::uint8_t* src,
                std::size_t stride,
                int rows,
                GridView grid,
                int bottomRow,
                const RGBApixel* table,
                const Masks16& masks) {
    const int width = grid.width;
    switch (depth) {
        case 32:
            DecodeBanded<4>(src, stride, rows, grid, bottomRow, [](const std::uint8_t* in) {
                RGBApixel p;
                std::memcpy(&p, in, 4);
                return p;
            });
            break;
        case 24:
            DecodeBanded<3>(src, stride, rows, grid, bottomRow, [](const std::uint8_t* in) {
                return RGBApixel{in[0], in[1], in[2], 0};
            });
            break;
        case 16:
            DecodeBanded<2>(src, stride, rows, grid, bottomRow, [&masks](const std::uint8_t* in) {
                const std::uint32_t word = in[0] | (std::uint32_t{in[1]} << 8);
                return RGBApixel{static_cast<std::uint8_t>(((word & masks.blue) >> masks.blueShift) * 8),
                                 static_cast<std::uint8_t>(((word & masks.green) >> masks.greenShift) * 8),
                                 static_cast<std::uint8_t>(((word & masks.red) >> masks.redShift) * 8), 0};
            });
            break;
        case 8:
            for (int i = 0; i < width; ++i) {
                RGBApixel* out = BlockColumn(grid.pixels, grid.height, i, bottomRow);
                const std::uint8_t* in = src + i;
                for (int r = 0; r < rows; ++r, in += stride) {
                    *(out - r) = table[*in];
                }
            }
            break;
        case 4:
            for (int i = 0; i < width; ++i) {
                RGBApixel* out = BlockColumn(grid.pixels, grid.height, i, bottomRow);
                const std::uint8_t* in = src + i / 2;
                const int shift = (i & 1) ? 0 : 4;
                for (int r = 0; r < rows; ++r, in += stride) {
                    *(out - r) = table[(*in >> shift) & 0x0F];
                }
            }
            break;
        case 1:
            for (int i = 0; i < width; ++i) {
                RGBApixel* out = BlockColumn(grid.pixels, grid.height, i, bottomRow);
                const std::uint8_t* in = src + i / 8;
                const int shift = 7 - (i & 7);
                for (int r = 0; r < rows; ++r, in += stride) {
                    *(out - r) = table[(*in >> shift) & 1];
                }
            }
            break;
        default:
            break;
    }
}

void EncodeRows(int depth,
                std::uint8_t* dst,
                std::size_t stride,
                int rows,
                ConstGridView grid,
                int bottomRow,
                ClosestColorFinder* finder) {
    const int width = grid.width;
    switch (depth) {
        case 32:
            EncodeBanded<4>(dst, stride, rows, grid, bottomRow,
                            [](const RGBApixel& p, std::uint8_t* out) { std::memcpy(out, &p, 4); });
            break;
        case 24:
            EncodeBanded<3>(dst, stride, rows, grid, bottomRow, [](const RGBApixel& p, std::uint8_t* out) {
                out[0] = p.Blue;
                out[1] = p.Green;
                out[2] = p.Red;
            });
            break;
        case 16:
            EncodeBanded<2>(dst, stride, rows, grid, bottomRow, [](const RGBApixel& p, std::uint8_t* out) {
                // 5-6-5: red in bits 11 to 15, green in bits 5 to 10, blue in bits 0 to 4.
                const unsigned word = ((p.Red >> 3) * 64u + (p.Green >> 2)) * 32u + (p.Blue >> 3);
                out[0] = static_cast<std::uint8_t>(word & 0xFF);
                out[1] = static_cast<std::uint8_t>(word >> 8);
            });
            break;
        case 8:
            for (int i = 0; i < width; ++i) {
                const RGBApixel* in = BlockColumn(grid.pixels, grid.height, i, bottomRow);
                std::uint8_t* out = dst + i;
                for (int r = 0; r < rows; ++r, out += stride) {
                    *out = finder->Find(*(in - r));
                }
            }
            break;
        case 4:
            for (int i = 0; i < width; i += 2) {
                const RGBApixel* first = BlockColumn(grid.pixels, grid.height, i, bottomRow);
                std::uint8_t* out = dst + i / 2;
                if (i + 1 < width) {
                    const RGBApixel* second = BlockColumn(grid.pixels, grid.height, i + 1, bottomRow);
                    for (int r = 0; r < rows; ++r, out += stride) {
                        *out = static_cast<std::uint8_t>(16 * finder->Find(*(first - r)) + finder->Find(*(second - r)));
                    }
                } else {
                    for (int r = 0; r < rows; ++r, out += stride) {
                        *out = static_cast<std::uint8_t>(16 * finder->Find(*(first - r)));
                    }
                }
            }
            break;
        case 1:
            for (int i = 0; i < width; i += 8) {
                const int count = std::min(8, width - i);
                std::uint8_t* out = dst + i / 8;
                for (int r = 0; r < rows; ++r, out += stride) {
                    unsigned byte = 0;
                    for (int b = 0; b < count; ++b) {
                        const RGBApixel* in = BlockColumn(grid.pixels, grid.height, i + b, bottomRow);
                        byte |= (finder->Find(*(in - r)) & 1u) << (7 - b);
                    }
                    *out = static_cast<std::uint8_t>(byte);
                }
            }
            break;
        default:
            break;
    }
}

ClosestColorFinder::ClosestColorFinder(const std::vector<RGBApixel>& table)
    : cells_(static_cast<std::size_t>(kCellsPerAxis) * kCellsPerAxis * kCellsPerAxis) {
    table_.reserve(table.size());
    for (std::size_t n = 0; n < table.size() && n < 256; ++n) {
        table_.push_back(Entry{table[n].Red, table[n].Green, table[n].Blue, static_cast<std::int32_t>(n)});
        exact_.emplace_back(Key(table[n].Red, table[n].Green, table[n].Blue), static_cast<std::uint8_t>(n));
    }
    // Stable, so that the first of equal colours is the lowest index, which a tie gives.
    std::stable_sort(exact_.begin(), exact_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    exact_.erase(
        std::unique(exact_.begin(), exact_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        exact_.end());
}

// A cell keeps every entry that can be nearest to some colour inside it: an entry whose smallest possible
// distance to the cell exceeds the largest distance of some other entry never wins, and no other entry is
// dropped (ties included). Sorted by that smallest distance, the scan can stop at the first candidate that
// cannot reach the best distance found so far.
void ClosestColorFinder::BuildCell(int cell) {
    const int lowRed = (cell / (kCellsPerAxis * kCellsPerAxis)) << kCellBits;
    const int lowGreen = ((cell / kCellsPerAxis) % kCellsPerAxis) << kCellBits;
    const int lowBlue = (cell % kCellsPerAxis) << kCellBits;
    constexpr int kSpan = (1 << kCellBits) - 1;

    const auto axisBounds = [](int value, int low, int& nearest, int& farthest) {
        const int high = low + kSpan;
        const int below = low - value;
        const int above = value - high;
        const int d = below > 0 ? below : (above > 0 ? above : 0);
        nearest = d * d;
        const int far = std::max(value - low, high - value);
        farthest = far * far;
    };

    struct Bound {
        std::int32_t nearest;
        std::int32_t farthest;
    };
    std::vector<Bound> bounds(table_.size());
    std::int32_t bestFarthest = INT_MAX;
    for (std::size_t n = 0; n < table_.size(); ++n) {
        int nr, fr, ng, fg, nb, fb;
        axisBounds(table_[n].red, lowRed, nr, fr);
        axisBounds(table_[n].green, lowGreen, ng, fg);
        axisBounds(table_[n].blue, lowBlue, nb, fb);
        bounds[n] = Bound{nr + ng + nb, fr + fg + fb};
        bestFarthest = std::min(bestFarthest, bounds[n].farthest);
    }

    std::vector<std::int32_t> picked;
    for (std::size_t n = 0; n < table_.size(); ++n) {
        if (bounds[n].nearest <= bestFarthest) {
            picked.push_back(static_cast<std::int32_t>(n));
        }
    }
    std::stable_sort(picked.begin(), picked.end(),
                     [&bounds](std::int32_t a, std::int32_t b) { return bounds[a].nearest < bounds[b].nearest; });

    cells_[cell].begin = static_cast<std::int32_t>(candidates_.size());
    cells_[cell].count = static_cast<std::int32_t>(picked.size());
    for (std::int32_t n : picked) {
        candidates_.push_back(table_[n]);
        lowerBounds_.push_back(bounds[n].nearest);
    }
}

std::uint8_t ClosestColorFinder::Search(int red, int green, int blue) {
    if (table_.empty()) {
        return 0;
    }
    const std::uint32_t key = Key(red, green, blue);
    const auto exact = std::lower_bound(exact_.begin(), exact_.end(), key,
                                        [](const auto& entry, std::uint32_t k) { return entry.first < k; });
    if (exact != exact_.end() && exact->first == key) {
        return exact->second;
    }
    const int cell =
        (((red >> kCellBits) * kCellsPerAxis) + (green >> kCellBits)) * kCellsPerAxis + (blue >> kCellBits);
    if (cells_[cell].begin < 0) {
        BuildCell(cell);
    }
    const CellSpan span = cells_[cell];
    const Entry* candidate = candidates_.data() + span.begin;
    const std::int32_t* lowerBound = lowerBounds_.data() + span.begin;
    int bestDistance = INT_MAX;
    int bestIndex = 0;
    for (int k = 0; k < span.count; ++k) {
        if (lowerBound[k] > bestDistance) {
            break;
        }
        const int dr = candidate[k].red - red;
        const int dg = candidate[k].green - green;
        const int db = candidate[k].blue - blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance || (distance == bestDistance && candidate[k].index < bestIndex)) {
            bestDistance = distance;
            bestIndex = candidate[k].index;
        }
    }
    return static_cast<std::uint8_t>(bestIndex);
}

}  // namespace bmp_internal
