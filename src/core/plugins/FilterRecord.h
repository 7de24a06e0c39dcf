#pragma once
// The records and procedures of the filter plug-in interface, as a plug-in sees them.
//
// Every record is a template over its address layout:
//   TNativeLayout  addresses are real pointers: the records a plug-in built for this
//                  process's architecture reads (32-bit Windows layout when built for
//                  i686, natural 64-bit layout on x86-64).
//   TWin32Layout   every address is a 32-bit integer: the byte layout of a 32-bit Windows
//                  plug-in, described on any machine. Its offsets are checked below on every
//                  build; the native records are checked against the same offsets when the
//                  build is 32-bit.
// Natural alignment throughout: 16-bit fields on even offsets, 32-bit fields and addresses
// on multiples of 4 (8 for 64-bit addresses). Points are {v, h}, rectangles {top, left,
// bottom, right}, 16-bit signed; fixed-point values are 16.16 in a 32-bit integer.
#include <cstddef>
#include <cstdint>

namespace lumivra {

struct TNativeLayout {
    template <class T> using Addr = T;
    using Word = std::intptr_t;
};
struct TWin32Layout {
    template <class T> using Addr = std::uint32_t;
    using Word = std::int32_t;
};

using TFixed = std::int32_t;  // 16.16 fixed point
constexpr TFixed FixedFromInt(int v) { return TFixed(v) << 16; }

struct TVPoint {
    std::int16_t v, h;
};
struct TVRect {
    std::int16_t top, left, bottom, right;
};
inline bool IsEmptyRect(const TVRect& r) { return r.bottom <= r.top || r.right <= r.left; }
struct TRGBColor16 {
    std::uint16_t red, green, blue;
};

// Selectors sent to the entry procedure.
enum EFilterSelector : std::int16_t {
    filterSelectorAbout = 0,
    filterSelectorParameters = 1,
    filterSelectorPrepare = 2,
    filterSelectorStart = 3,
    filterSelectorContinue = 4,
    filterSelectorFinish = 5,
};

// Result codes with a meaning for the host.
constexpr std::int16_t kResultUserCanceled = -128;
constexpr std::int16_t kResultMemFull = -108;
constexpr std::int16_t kResultNilHandle = -109;

// Procedures handed to the plug-in. All use the C calling convention (the caller removes
// the arguments), the default of both compilers for free functions.
struct TColorServicesInfo;  // native layout, below
template <class A> struct TPSPixelMapT;
using TPSPixelMap = TPSPixelMapT<TNativeLayout>;
struct TPSRect32 {
    std::int32_t top, left, bottom, right;
};
using TBufferID = void*;

extern "C" {
using TTestAbortProc = std::uint8_t (*)();
using TProgressProc = void (*)(std::int32_t done, std::int32_t total);
using TAdvanceStateProc = std::int16_t (*)();
using TDisplayPixelsProc = std::int16_t (*)(const TPSPixelMap* source, const TPSRect32* srcRect,
                                            std::int32_t dstRow, std::int32_t dstCol, void* platformContext);
using TColorServicesProc = std::int16_t (*)(TColorServicesInfo* info);
using TAllocateBufferProc = std::int16_t (*)(std::int32_t size, TBufferID* bufferID);
using TLockBufferProc = void* (*)(TBufferID bufferID, std::uint8_t moveHigh);
using TUnlockBufferProc = void (*)(TBufferID bufferID);
using TFreeBufferProc = void (*)(TBufferID bufferID);
using TBufferSpaceProc = std::int32_t (*)();
// The plug-in's entry: selector, the about record (selector 0) or the filter record, the
// address of the plug-in's data word, the address of the 16-bit result.
using TPluginEntryProc = void (*)(std::int16_t selector, void* record, std::intptr_t* data, std::int16_t* result);
}

// The buffer procedure table: version 2, five procedures.
template <class A> struct TBufferProcsT {
    std::int16_t bufferProcsVersion;
    std::int16_t numBufferProcs;
    typename A::template Addr<TAllocateBufferProc> allocateProc;
    typename A::template Addr<TLockBufferProc> lockProc;
    typename A::template Addr<TUnlockBufferProc> unlockProc;
    typename A::template Addr<TFreeBufferProc> freeProc;
    typename A::template Addr<TBufferSpaceProc> spaceProc;
};
using TBufferProcs = TBufferProcsT<TNativeLayout>;
constexpr std::int16_t kBufferProcsVersion = 2;
constexpr std::int16_t kBufferProcsCount = 5;

// Platform data: the owner window handed to the plug-in (always none).
template <class A> struct TPlatformDataT {
    typename A::template Addr<void*> hwnd;
};
using TPlatformData = TPlatformDataT<TNativeLayout>;

// The about record: the platform data, the rest zero.
template <class A> struct TAboutRecordT {
    typename A::template Addr<TPlatformData*> platformData;
    std::uint8_t reserved[252];
};
using TAboutRecord = TAboutRecordT<TNativeLayout>;

// The pixel map a plug-in gives to the display procedure.
template <class A> struct TPSPixelMapT {
    std::int32_t version;
    TPSRect32 bounds;
    std::int32_t imageMode;
    std::int32_t rowBytes;
    std::int32_t colBytes;
    std::int32_t planeBytes;
    typename A::template Addr<void*> baseAddr;
};

// Colour services request and answer.
template <class A> struct TColorServicesInfoT {
    std::int32_t infoSize;
    std::int16_t selector;  // 0: choose a colour
    std::int16_t sourceSpace;
    std::int16_t resultSpace;
    std::uint8_t resultGamutValid;
    std::uint8_t resultInGamut;
    typename A::template Addr<void*> reservedSourceSpaceInfo;
    typename A::template Addr<void*> reservedResultSpaceInfo;
    std::int16_t colorComponents[4];
    typename A::template Addr<void*> reserved;
    typename A::template Addr<void*> selectorParameter;  // the prompt, a sample point, ...
};
struct TColorServicesInfo : TColorServicesInfoT<TNativeLayout> {};
constexpr std::int16_t kColorServicesChooseColor = 0;

// The filter parameter record.
template <class A> struct TFilterRecordT {
    template <class T> using Addr = typename A::template Addr<T>;

    std::int32_t serialNumber;                   // 0x00
    Addr<TTestAbortProc> abortProc;              // 0x04
    Addr<TProgressProc> progressProc;            // 0x08
    Addr<void**> parameters;                     // 0x0C: a handle made by the plug-in
    TVPoint imageSize;                           // 0x10
    std::int16_t planes;                         // 0x14
    TVRect filterRect;                           // 0x16
    TRGBColor16 background;                      // 0x1E
    TRGBColor16 foreground;                      // 0x24
    std::int32_t maxSpace;                       // 0x2C
    std::int32_t bufferSpace;                    // 0x30
    TVRect inRect;                               // 0x34
    std::int16_t inLoPlane, inHiPlane;           // 0x3C, 0x3E
    TVRect outRect;                              // 0x40
    std::int16_t outLoPlane, outHiPlane;         // 0x48, 0x4A
    Addr<void*> inData;                          // 0x4C
    std::int32_t inRowBytes;                     // 0x50
    Addr<void*> outData;                         // 0x54
    std::int32_t outRowBytes;                    // 0x58
    std::uint8_t isFloating;                     // 0x5C
    std::uint8_t haveMask;                       // 0x5D
    std::uint8_t autoMask;                       // 0x5E: a Boolean byte
    std::uint8_t autoMaskPad;                    // 0x5F: the host writes autoMask as 16 bits
    TVRect maskRect;                             // 0x60
    Addr<void*> maskData;                        // 0x68
    std::int32_t maskRowBytes;                   // 0x6C
    std::uint8_t backColor[4];                   // 0x70
    std::uint8_t foreColor[4];                   // 0x74
    std::uint32_t hostSig;                       // 0x78
    Addr<void*> hostProc;                        // 0x7C
    std::int16_t imageMode;                      // 0x80
    std::int16_t reserved82;
    TFixed imageHRes, imageVRes;                 // 0x84, 0x88
    TVPoint floatCoord;                          // 0x8C
    TVPoint wholeSize;                           // 0x90
    TFixed monitor[10];                          // 0x94: gamma, rx, ry, gx, gy, bx, by, wx, wy, ambient
    Addr<TPlatformData*> platformData;           // 0xBC
    Addr<TBufferProcs*> bufferProcs;             // 0xC0
    Addr<void*> resourceProcs;                   // 0xC4
    Addr<void*> processEvent;                    // 0xC8
    Addr<TDisplayPixelsProc> displayPixels;      // 0xCC
    Addr<void*> handleProcs;                     // 0xD0
    std::uint8_t supportsDummyChannels;          // 0xD4
    std::uint8_t supportsAlternateLayouts;       // 0xD5
    std::int16_t reservedD6;
    std::int16_t filterCase;                     // 0xD8
    std::int16_t dummyPlaneValue;                // 0xDA
    Addr<void*> reservedDC;
    Addr<TAdvanceStateProc> advanceState;        // 0xE0
    std::uint8_t supportsAbsolute;               // 0xE4
    std::uint8_t wantsAbsolute;                  // 0xE5
    std::int16_t reservedE6;
    Addr<void*> reservedE8;
    std::uint8_t cannotUndo;                     // 0xEC
    std::uint8_t supportsPadding;                // 0xED
    std::uint8_t reservedEE[10];
    TFixed inputRate;                            // 0xF8
    TFixed maskRate;                             // 0xFC
    Addr<TColorServicesProc> colorServices;      // 0x100
    std::int16_t inLayerPlaneCounts[4];          // 0x104
    std::int16_t inNonLayerPlanes;               // 0x10C
    std::int16_t outLayerPlaneCounts[4];         // 0x10E
    std::int16_t outNonLayerPlanes;              // 0x116
    std::int16_t absLayerPlaneCounts[4];         // 0x118
    std::int16_t absNonLayerPlanes;              // 0x120
    std::int16_t inPreDummyPlanes;               // 0x122
    std::int16_t inPostDummyPlanes;              // 0x124
    std::int16_t outPreDummyPlanes;              // 0x126
    std::int16_t outPostDummyPlanes;             // 0x128
    std::int16_t reserved12A;
    std::int32_t inColumnBytes;                  // 0x12C
    std::int32_t inPlaneBytes;                   // 0x130
    std::int32_t outColumnBytes;                 // 0x134
    std::int32_t outPlaneBytes;                  // 0x138
    Addr<void*> imageServicesProcs;              // 0x13C
    Addr<void*> propertyProcs;                   // 0x140
    std::int16_t inTileHeight, inTileWidth;      // 0x144, 0x146
    TVPoint inTileOrigin;                        // 0x148
    std::int16_t absTileHeight, absTileWidth;    // 0x14C, 0x14E
    TVPoint absTileOrigin;                       // 0x150
    std::int16_t outTileHeight, outTileWidth;    // 0x154, 0x156
    TVPoint outTileOrigin;                       // 0x158
    std::int16_t maskTileHeight, maskTileWidth;  // 0x15C, 0x15E
    TVPoint maskTileOrigin;                      // 0x160
    Addr<void*> descriptorParameters;            // 0x164
    Addr<std::uint8_t*> errorString;             // 0x168: a 256-byte length-prefixed string
    Addr<void*> channelPortProcs;                // 0x16C
    Addr<void*> documentInfo;                    // 0x170
    Addr<void*> sSPBasic;                        // 0x174
    Addr<void*> plugInRef;                       // 0x178
    std::int32_t depth;                          // 0x17C
    std::uint8_t reserved180[0x1C4 - 0x180];     // to the end of the record
};
using TFilterRecord = TFilterRecordT<TNativeLayout>;

// The host keeps this many bytes for the record (at least its size) and clears them all.
constexpr std::size_t kFilterRecordSize32 = 452;

// Offsets of the 32-bit Windows layout.
#define LUMIVRA_CHECK_FILTER_RECORD_32(R)                                                              \
    static_assert(sizeof(R) == 452);                                                                   \
    static_assert(offsetof(R, serialNumber) == 0x00 && offsetof(R, abortProc) == 0x04);                \
    static_assert(offsetof(R, progressProc) == 0x08 && offsetof(R, parameters) == 0x0C);               \
    static_assert(offsetof(R, imageSize) == 0x10 && offsetof(R, planes) == 0x14);                      \
    static_assert(offsetof(R, filterRect) == 0x16 && offsetof(R, background) == 0x1E);                 \
    static_assert(offsetof(R, foreground) == 0x24 && offsetof(R, maxSpace) == 0x2C);                   \
    static_assert(offsetof(R, bufferSpace) == 0x30 && offsetof(R, inRect) == 0x34);                    \
    static_assert(offsetof(R, inLoPlane) == 0x3C && offsetof(R, inHiPlane) == 0x3E);                   \
    static_assert(offsetof(R, outRect) == 0x40 && offsetof(R, outLoPlane) == 0x48);                    \
    static_assert(offsetof(R, outHiPlane) == 0x4A && offsetof(R, inData) == 0x4C);                     \
    static_assert(offsetof(R, inRowBytes) == 0x50 && offsetof(R, outData) == 0x54);                    \
    static_assert(offsetof(R, outRowBytes) == 0x58 && offsetof(R, isFloating) == 0x5C);                \
    static_assert(offsetof(R, haveMask) == 0x5D && offsetof(R, autoMask) == 0x5E);                     \
    static_assert(offsetof(R, maskRect) == 0x60 && offsetof(R, maskData) == 0x68);                     \
    static_assert(offsetof(R, maskRowBytes) == 0x6C && offsetof(R, backColor) == 0x70);                \
    static_assert(offsetof(R, foreColor) == 0x74 && offsetof(R, hostSig) == 0x78);                     \
    static_assert(offsetof(R, hostProc) == 0x7C && offsetof(R, imageMode) == 0x80);                    \
    static_assert(offsetof(R, imageHRes) == 0x84 && offsetof(R, imageVRes) == 0x88);                   \
    static_assert(offsetof(R, floatCoord) == 0x8C && offsetof(R, wholeSize) == 0x90);                  \
    static_assert(offsetof(R, monitor) == 0x94 && offsetof(R, platformData) == 0xBC);                  \
    static_assert(offsetof(R, bufferProcs) == 0xC0 && offsetof(R, resourceProcs) == 0xC4);             \
    static_assert(offsetof(R, processEvent) == 0xC8 && offsetof(R, displayPixels) == 0xCC);            \
    static_assert(offsetof(R, handleProcs) == 0xD0 && offsetof(R, supportsDummyChannels) == 0xD4);     \
    static_assert(offsetof(R, supportsAlternateLayouts) == 0xD5 && offsetof(R, filterCase) == 0xD8);   \
    static_assert(offsetof(R, dummyPlaneValue) == 0xDA && offsetof(R, advanceState) == 0xE0);          \
    static_assert(offsetof(R, supportsAbsolute) == 0xE4 && offsetof(R, wantsAbsolute) == 0xE5);        \
    static_assert(offsetof(R, cannotUndo) == 0xEC && offsetof(R, supportsPadding) == 0xED);            \
    static_assert(offsetof(R, inputRate) == 0xF8 && offsetof(R, maskRate) == 0xFC);                    \
    static_assert(offsetof(R, colorServices) == 0x100 && offsetof(R, inNonLayerPlanes) == 0x10C);      \
    static_assert(offsetof(R, outNonLayerPlanes) == 0x116 && offsetof(R, absNonLayerPlanes) == 0x120); \
    static_assert(offsetof(R, inPreDummyPlanes) == 0x122 && offsetof(R, inPostDummyPlanes) == 0x124);  \
    static_assert(offsetof(R, outPreDummyPlanes) == 0x126 && offsetof(R, outPostDummyPlanes) == 0x128);\
    static_assert(offsetof(R, inColumnBytes) == 0x12C && offsetof(R, inPlaneBytes) == 0x130);          \
    static_assert(offsetof(R, outColumnBytes) == 0x134 && offsetof(R, outPlaneBytes) == 0x138);        \
    static_assert(offsetof(R, imageServicesProcs) == 0x13C && offsetof(R, propertyProcs) == 0x140);    \
    static_assert(offsetof(R, inTileHeight) == 0x144 && offsetof(R, inTileWidth) == 0x146);            \
    static_assert(offsetof(R, absTileHeight) == 0x14C && offsetof(R, absTileWidth) == 0x14E);          \
    static_assert(offsetof(R, outTileHeight) == 0x154 && offsetof(R, outTileWidth) == 0x156);          \
    static_assert(offsetof(R, maskTileHeight) == 0x15C && offsetof(R, maskTileWidth) == 0x15E);        \
    static_assert(offsetof(R, descriptorParameters) == 0x164 && offsetof(R, errorString) == 0x168);    \
    static_assert(offsetof(R, channelPortProcs) == 0x16C && offsetof(R, documentInfo) == 0x170);       \
    static_assert(offsetof(R, sSPBasic) == 0x174 && offsetof(R, plugInRef) == 0x178);                  \
    static_assert(offsetof(R, depth) == 0x17C)

#define LUMIVRA_CHECK_CALLBACK_RECORDS_32(BP, PM, CS, AB)                                           \
    static_assert(sizeof(BP) == 24 && offsetof(BP, allocateProc) == 4 && offsetof(BP, spaceProc) == 20); \
    static_assert(offsetof(PM, bounds) == 4 && offsetof(PM, imageMode) == 20 && offsetof(PM, rowBytes) == 24); \
    static_assert(offsetof(PM, colBytes) == 28 && offsetof(PM, planeBytes) == 32 && offsetof(PM, baseAddr) == 36); \
    static_assert(sizeof(CS) == 36 && offsetof(CS, selector) == 4 && offsetof(CS, sourceSpace) == 6);  \
    static_assert(offsetof(CS, resultSpace) == 8 && offsetof(CS, resultGamutValid) == 10);              \
    static_assert(offsetof(CS, resultInGamut) == 11 && offsetof(CS, reservedSourceSpaceInfo) == 12);    \
    static_assert(offsetof(CS, reservedResultSpaceInfo) == 16 && offsetof(CS, colorComponents) == 20);  \
    static_assert(offsetof(CS, reserved) == 28 && offsetof(CS, selectorParameter) == 32);               \
    static_assert(offsetof(AB, platformData) == 0)

// The 32-bit Windows layout, checked on every build.
LUMIVRA_CHECK_FILTER_RECORD_32(TFilterRecordT<TWin32Layout>);
LUMIVRA_CHECK_CALLBACK_RECORDS_32(TBufferProcsT<TWin32Layout>, TPSPixelMapT<TWin32Layout>,
                                  TColorServicesInfoT<TWin32Layout>, TAboutRecordT<TWin32Layout>);
static_assert(sizeof(TPlatformDataT<TWin32Layout>) == 4);

// A 32-bit build hands plug-ins the native records, which must then be that very layout.
#if defined(__i386__) || defined(_M_IX86)
LUMIVRA_CHECK_FILTER_RECORD_32(TFilterRecord);
LUMIVRA_CHECK_CALLBACK_RECORDS_32(TBufferProcs, TPSPixelMap, TColorServicesInfo, TAboutRecord);
#endif

} // namespace lumivra
