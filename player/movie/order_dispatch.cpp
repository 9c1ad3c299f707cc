/*
 * Answers seven of the order and update entry points by throwing before a byte is taken from the
 * reader or a field of the decoder is changed, so a caller that catches the exception finds both
 * just as it passed them in.
 */
#include "player/movie/order_dispatch.h"

#include "player/movie/byte_reader.h"
#include "player/movie/errors.h"
#include "player/movie/update_decoder.h"

// Orders and updates that are not decoded yet: every one of them is refused.

void DecodePrimaryOrder(CUpdateDecoder&, CByteReader&, std::uint8_t) { ThrowHResult(E_BAD_UPDATE_DATA); }

void DecodeSecondaryOrder(CUpdateDecoder&, CByteReader&, std::uint8_t) { ThrowHResult(E_BAD_UPDATE_DATA); }

void DecodeBitmapUpdate(CUpdateDecoder&, CByteReader&) { ThrowHResult(E_BAD_UPDATE_DATA); }

void DecodePaletteUpdate(CUpdateDecoder&, CByteReader&) { ThrowHResult(E_BAD_UPDATE_DATA); }

void DecodePointerPdu(CUpdateDecoder&, CByteReader&) { ThrowHResult(E_BAD_UPDATE_DATA); }

void DecodePointerPosition(CUpdateDecoder&, CByteReader&) { ThrowHResult(E_BAD_UPDATE_DATA); }

void DecodeCachedPointer(CUpdateDecoder&, CByteReader&) { ThrowHResult(E_BAD_UPDATE_DATA); }
