#include "player/movie/record_reader.h"

#include "player/movie/byte_reader.h"
#include "player/movie/container.h"
#include "player/movie/movie_sink.h"
#include "player/movie/record_budget.h"
#include "player/movie/update_decoder.h"

CRecordReader::CRecordReader(CMovieSource* source, CUpdateDecoder* decoder, CMovieSink* sink)
    : m_source(source), m_decoder(decoder), m_sink(sink) {}

namespace {

// One relative move of a pointer track: dx, dy added with 16-bit wrap-around.
void ReadPointerMove(CByteReader& reader, std::uint16_t& x, std::uint16_t& y) {
  const std::int32_t dx = VarInt::Read(reader);
  const std::int32_t dy = VarInt::Read(reader);
  x = static_cast<std::uint16_t>(x + dx);
  y = static_cast<std::uint16_t>(y + dy);
}

}  // namespace

bool CRecordReader::StepRecord(std::uint32_t& delay) {
  if (m_current) {
    const MovieRecord& record = *m_current;
    CByteReader reader(record.payload + m_offset, record.length - m_offset);
    if (record.flags & kRecordPointerTrack) {
      // Moves are work the movie's bytes pay for, as drawing is.
      CRecordBudget& budget = m_decoder->budget;
      budget.AllowMovieWork(m_source->MovieBytesRead());
      budget.Start();
      std::uint16_t x, y;
      if (m_offset == 0) {
        x = reader.ReadU16();
        y = reader.ReadU16();
      } else {
        x = m_pointerX;
        y = m_pointerY;
        ReadPointerMove(reader, x, y);
      }
      budget.Charge(CRecordBudget::kUnitsPerPointerMove);
      // The moves due at the same time (no delay before them) are one step:
      // the pointer ends where the last of them puts it.
      std::uint32_t nextDelay = 0;
      while (!reader.AtEnd() && (nextDelay = VarUInt::Read(reader)) == 0) {
        ReadPointerMove(reader, x, y);
        budget.Charge(CRecordBudget::kUnitsPerPointerMove);
      }
      const bool moved = x != m_pointerX || y != m_pointerY;
      m_pointerX = x;
      m_pointerY = y;
      // A step that leaves the pointer where it was changes nothing to show.
      if (moved && m_sink) {
        if (CRenderSurface* surface = m_sink->GetSurface()) {
          surface->MovePointer(x, y);
          m_decoder->NotifyPictureChanged();
        }
      }
      if (nextDelay != 0) delay = nextDelay;
      m_offset += reader.Offset();
    } else {
      // The movie's work so far is paid for by its bytes up to this record's end.
      m_decoder->budget.AllowMovieWork(m_source->MovieBytesRead());
      if (record.flags & kRecordResetOrders) m_decoder->ResetOrderState();
      if (record.flags & kRecordFastPath)
        DecodeFastPath(*m_decoder, reader);
      else
        DecodeSharePdu(reader, *m_decoder);
      if (m_sink && m_sink->suppressCounter.load() == 0) m_sink->Notify(kNotifyPictureChanged);
      m_offset = record.length;
    }
    if (m_offset < record.length) return true;
  }
  m_current = m_source->NextRecord();
  m_offset = 0;
  if (!m_current) return false;
  delay = m_current->delay;
  return true;
}
