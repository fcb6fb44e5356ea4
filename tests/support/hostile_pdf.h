#pragma once

#include <vector>

#include <zlib.h>

#include <QByteArray>

namespace corvane::test {

// A zlib stream of `mebibytes` MiB of spaces, about a thousandth of that in
// size. After a full flush deflate starts afresh, so the block one MiB makes
// is the same each time and is repeated rather than compressed again.
inline QByteArray inflatingToSpaces(int mebibytes)
{
    const QByteArray spaces(1 << 20, ' ');
    z_stream stream{};
    deflateInit(&stream, 9);
    auto flushed = [&] {
        QByteArray out(1 << 16, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(spaces.data()));
        stream.avail_in = uInt(spaces.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FULL_FLUSH);
        out.resize(out.size() - stream.avail_out);
        return out;
    };
    const QByteArray first = flushed();
    const QByteArray block = flushed();
    deflateEnd(&stream);
    uLong checksum = adler32(0, nullptr, 0);
    const uLong blockSum = adler32(1, reinterpret_cast<const Bytef*>(spaces.data()), uInt(spaces.size()));
    QByteArray out = first.first(2);  // the zlib header
    for (int i = 0; i < mebibytes; ++i) {
        out += block;
        checksum = adler32_combine(checksum, blockSum, spaces.size());
    }
    out += QByteArray("\x03\x00", 2);  // an empty final block
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((checksum >> shift) & 0xFF);
    return out;
}

// A one-page PDF whose page content is `content`, Flate-compressed.
inline QByteArray pdfWithContent(const QByteArray& content)
{
    QByteArray pdf = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    auto object = [&](const QByteArray& body) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    object("<< /Length " + QByteArray::number(content.size()) + " /Filter /FlateDecode >>\nstream\n" + content
           + "\nendstream");
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace corvane::test
