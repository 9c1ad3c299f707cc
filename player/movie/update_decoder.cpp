/*
 * Splits the payload of one record into updates and passes each to the decoder for its type.
 * DecodeSharePdu handles a single PDU and DecodeFastPath a list, and both share DecodeOrders. Each
 * sets fastPath first, because the order list's layout depends on it, and then opens a
 * CRecordScope, which gives the record a fresh budget. Updates are read through sub-readers of
 * their stated size and must be used up, so a handler that stops short makes the record fail.
 */
#include "player/movie/update_decoder.h"

#include "player/movie/errors.h"
#include "player/movie/movie_sink.h"
#include "player/movie/order_dispatch.h"
#include "player/movie/render_surface.h"

namespace {

// pduType2 values of a Share Data PDU.
constexpr std::uint8_t kPduUpdate = 2;
constexpr std::uint8_t kPduPointer = 27;
constexpr std::uint8_t kPduPlaySound = 34;

bool IsIgnoredPdu(std::uint8_t type) { return type == 7 || type == 20 || type == 31 || type == 38 || type == 40; }

void RequireUsedUp(const CByteReader& reader) {
  if (!reader.AtEnd()) ThrowHResult(E_BAD_UPDATE_DATA);
}

// Starts the record's budget and lets the surface charge its drawing to it
// until the record's decoding ends, however it ends.
class CRecordScope {
 public:
  explicit CRecordScope(CUpdateDecoder& decoder) : m_surface(decoder.surface) {
    decoder.budget.Start();
    if (m_surface) m_surface->SetBudget(&decoder.budget);
  }
  ~CRecordScope() {
    if (m_surface) m_surface->SetBudget(nullptr);
  }
  CRecordScope(const CRecordScope&) = delete;
  CRecordScope& operator=(const CRecordScope&) = delete;

 private:
  // Kept from construction, so the destructor detaches the budget from the same surface that
  // received it.
  CRenderSurface* m_surface;
};

}  // namespace

CUpdateDecoder::CUpdateDecoder(CMovieSink* movieSink, CRenderSurface* renderSurface)
    : sink(movieSink), surface(renderSurface) {
  polylinePoints.reserve(kMaxPolylinePoints);
  glyphRunBytes.reserve(kMaxGlyphRunBytes);
}

CUpdateDecoder::~CUpdateDecoder() = default;

void CUpdateDecoder::ResetOrderState() {
  for (auto& state : orderStates) state.reset();
  boundsLeft = boundsTop = boundsRight = boundsBottom = 0;
  lastOrderType = 0;
}

void CUpdateDecoder::NotifyPictureChanged() {
  if (sink) sink->NotifyPictureChanged();
}

void DecodeOrders(CUpdateDecoder& decoder, CByteReader& reader) {
  const std::uint16_t count = reader.ReadU16();
  // Outside the fast path two padding bytes follow the count.
  if (!decoder.fastPath) reader.Skip(2);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Charged before the order is read, so even an order that draws nothing counts towards the
    // record's limit.
    decoder.budget.Charge(1);
    const std::uint8_t controlFlags = reader.ReadU8();
    // Bit 0x01 must be set in each order; 0x02 then picks the kind, so 0x01 is primary and 0x03
    // secondary.
    if (!(controlFlags & 0x01)) ThrowHResult(E_BAD_UPDATE_DATA);
    if (controlFlags & 0x02)
      DecodeSecondaryOrder(decoder, reader, controlFlags);
    else
      DecodePrimaryOrder(decoder, reader, controlFlags);
  }
}

void DecodeSharePdu(CByteReader& reader, CUpdateDecoder& decoder) {
  decoder.fastPath = 0;
  CRecordScope scope(decoder);
  const std::uint16_t totalLength = reader.ReadU16();
  const std::uint8_t pduType2 = reader.ReadU8();
  reader.Skip(3);
  // The body length wraps in 16 bits when the total is below the header size.
  const auto bodyLength = static_cast<std::uint16_t>(totalLength - 18u);
  // A total of 30 leaves a body of 12 bytes, while a total of 10 wraps to 65528. The outer reader
  // then steps over the body, whatever its handler reads.
  CByteReader body = reader.SubReader(bodyLength);
  reader.Skip(bodyLength);

  // Returns before the used-up check, since nothing of an ignored body is read.
  if (IsIgnoredPdu(pduType2)) return;
  switch (pduType2) {
    case kPduUpdate: {
      const std::uint16_t updateType = body.ReadU16();
      switch (updateType) {
        case 0:
          // These two bytes come before the count; DecodeOrders itself skips the two after it.
          body.Skip(2);
          DecodeOrders(decoder, body);
          break;
        case 1:
          DecodeBitmapUpdate(decoder, body);
          break;
        case 2:
          DecodePaletteUpdate(decoder, body);
          break;
        case 3:
          body.Skip(2);
          break;
        default:
          ThrowHResult(E_BAD_UPDATE_DATA);
      }
      break;
    }
    case kPduPointer:
      DecodePointerPdu(decoder, body);
      break;
    case kPduPlaySound:
      body.Skip(8);  // duration and frequency are not used
      if (decoder.sink) decoder.sink->Notify(kNotifyBeep);
      break;
    default:
      ThrowHResult(E_BAD_UPDATE_DATA);
  }
  RequireUsedUp(body);
}

void DecodeFastPath(CUpdateDecoder& decoder, CByteReader& reader) {
  decoder.fastPath = 1;
  CRecordScope scope(decoder);
  while (!reader.AtEnd()) {
    const std::uint8_t header = reader.ReadU8();
    // Fragmented or compressed updates are not accepted.
    if (header & 0xF0) ThrowHResult(E_BAD_UPDATE_DATA);
    // A lone header byte at the very end closes the list without an error, once its high bits have
    // passed the test above.
    if (reader.AtEnd()) break;
    const std::uint16_t size = reader.ReadU16();
    CByteReader update = reader.SubReader(size);
    reader.Skip(size);
    switch (header & 0x0F) {
      case 0:
        DecodeOrders(decoder, update);
        break;
      case 1:
        DecodeBitmapUpdate(decoder, update);
        break;
      case 2:
        // A Share Data PDU has already read its two-byte update type at this point; here the two
        // bytes are still in front of the palette.
        update.Skip(2);
        DecodePaletteUpdate(decoder, update);
        break;
      // Nothing is read, so a synchronize update with a size other than 0 fails the check below.
      case 3:  // synchronize
        break;
      case 5:
        DecodeHiddenPointer(decoder, update);
        break;
      case 6:
        DecodeDefaultPointer(decoder, update);
        break;
      case 8:
        DecodePointerPosition(decoder, update);
        break;
      case 9:
        DecodeColorPointer(decoder, update);
        break;
      case 10:
        DecodeCachedPointer(decoder, update);
        break;
      case 11:
        DecodePointerPdu(decoder, update);
        break;
      case 12:
        DecodeLargePointer(decoder, update);
        break;
      default:
        ThrowHResult(E_BAD_UPDATE_DATA);
    }
    RequireUsedUp(update);
  }
}
