#pragma once
// Where the update decoder hands orders and updates on to their decoders.
// Each reads its data from the reader (a window on exactly the update's or
// the rest of the order list's bytes), draws through decoder.surface when
// there is one, stores into the decoder's caches, and throws
// CWin32Exception(E_BAD_UPDATE_DATA) for data it does not accept and
// CBufferOverflowException for data shorter than its fields say.

#include <cstdint>

class CUpdateDecoder;
class CByteReader;

// A primary drawing order; the control-flags byte has been read already.
void DecodePrimaryOrder(CUpdateDecoder& decoder, CByteReader& reader, std::uint8_t controlFlags);
// A secondary (cache) order; the control-flags byte has been read already.
void DecodeSecondaryOrder(CUpdateDecoder& decoder, CByteReader& reader, std::uint8_t controlFlags);
// A bitmap update (in a fast-path update the update type comes first).
void DecodeBitmapUpdate(CUpdateDecoder& decoder, CByteReader& reader);
// A palette update, after the update type.
void DecodePaletteUpdate(CUpdateDecoder& decoder, CByteReader& reader);
// A pointer PDU body (message type first), or a fast-path pointer attribute
// update (colour depth first).
void DecodePointerPdu(CUpdateDecoder& decoder, CByteReader& reader);
// Fast-path pointer position (code 8).
void DecodePointerPosition(CUpdateDecoder& decoder, CByteReader& reader);
// Fast-path cached pointer (code 10).
void DecodeCachedPointer(CUpdateDecoder& decoder, CByteReader& reader);
// Fast-path hidden pointer (code 5, no data): the recorded pointer is not drawn.
void DecodeHiddenPointer(CUpdateDecoder& decoder, CByteReader& reader);
// Fast-path system default pointer (code 6, no data): the standard arrow.
void DecodeDefaultPointer(CUpdateDecoder& decoder, CByteReader& reader);
// Fast-path 24-bit colour pointer (code 9).
void DecodeColorPointer(CUpdateDecoder& decoder, CByteReader& reader);
// Fast-path large pointer (code 12: colour depth, then 32-bit mask lengths).
void DecodeLargePointer(CUpdateDecoder& decoder, CByteReader& reader);
