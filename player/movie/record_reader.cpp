#include "player/movie/record_reader.h"

#include "player/movie/byte_reader.h"
#include "player/movie/container.h"
#include "player/movie/movie_sink.h"
#include "player/movie/update_decoder.h"

CRecordReader::CRecordReader(CMovieSource* source, CUpdateDecoder* decoder, CMovieSink* sink)
    : m_source(source), m_decoder(decoder), m_sink(sink) {}

bool CRecordReader::StepRecord(std::uint32_t& delay) {
  if (m_current) {
    const MovieRecord& record = *m_current;
    CByteReader reader(record.payload + m_offset, record.length - m_offset);
    if (record.flags & kRecordPointerTrack) {
      std::uint16_t x, y;
      if (m_offset == 0) {
        x = reader.ReadU16();
        y = reader.ReadU16();
      } else {
        const std::int32_t dx = VarInt::Read(reader);
        const std::int32_t dy = VarInt::Read(reader);
        x = static_cast<std::uint16_t>(m_pointerX + dx);
        y = static_cast<std::uint16_t>(m_pointerY + dy);
      }
      std::uint32_t nextDelay = 0;
      const bool moreMoves = !reader.AtEnd();
      if (moreMoves) nextDelay = VarUInt::Read(reader);
      m_pointerX = x;
      m_pointerY = y;
      if (m_sink) {
        if (CRenderSurface* surface = m_sink->GetSurface()) {
          surface->MovePointer(x, y);
          m_decoder->NotifyPictureChanged();
        }
      }
      if (moreMoves) delay = nextDelay;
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
