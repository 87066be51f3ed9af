#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// Small hostile documents for the printer's reading limits: a few kilobytes whose
// streams inflate to gigabytes.
namespace ira::testing {

// `head` followed by `megabytes` MB of NUL bytes (white space to a PDF reader), as
// a zlib stream, made in milliseconds: one megabyte of zeros is deflated once with
// a full flush, which leaves a block that stands alone, and that block is repeated.
inline std::string deflated_zeros(std::string_view head, std::size_t megabytes) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);  // raw: header and sum are ours
  std::vector<unsigned char> out(1 << 20);
  const auto run = [&](const void* data, std::size_t size, int flush) {
    z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    z.avail_in = static_cast<uInt>(size);
    std::string made;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      made.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    return made;
  };
  const std::vector<unsigned char> zeros(1 << 20);
  const std::string first = run(head.data(), head.size(), Z_FULL_FLUSH);
  const std::string block = run(zeros.data(), zeros.size(), Z_FULL_FLUSH);
  const std::string last = run(nullptr, 0, Z_FINISH);
  deflateEnd(&z);

  uLong sum = adler32(1, reinterpret_cast<const Bytef*>(head.data()), head.size());
  const uLong of_zeros = adler32(1, zeros.data(), zeros.size());
  std::string stream = "\x78\xda" + first;
  stream.reserve(stream.size() + block.size() * megabytes + 16);
  for (std::size_t i = 0; i < megabytes; ++i) {
    stream += block;
    sum = adler32_combine(sum, of_zeros, static_cast<z_off_t>(zeros.size()));
  }
  stream += last;
  for (const int shift : {24, 16, 8, 0}) stream += static_cast<char>((sum >> shift) & 0xFF);
  return stream;
}

// `data` as a zlib stream.
inline std::string deflated(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
  out.resize(size);
  return out;
}

// A valid PDF 1.5 document with an empty page tree and `streams` object streams,
// each holding one object padded with `megabytes` MB of NUL bytes and compressed
// twice (about 1 kB on disk per stream). Every object is read from its stream
// when the document is parsed, so reading it inflates streams x megabytes MB.
inline std::string object_stream_bomb(int streams, std::size_t megabytes) {
  std::string pdf = "%PDF-1.5\n%\xB5\xED\xAE\xFB\n";
  // Cross-reference rows: type, field 2, field 3 (W [1 4 2]).
  std::vector<std::vector<std::uint32_t>> rows = {{0, 0, 0xFFFF}};
  rows.push_back({1, static_cast<std::uint32_t>(pdf.size()), 0});
  pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  rows.push_back({1, static_cast<std::uint32_t>(pdf.size()), 0});
  pdf += "2 0 obj\n<< /Type /Pages /Kids [ ] /Count 0 >>\nendobj\n";
  int next = 3;
  for (int k = 0; k < streams; ++k, next += 2) {
    const std::string head = std::to_string(next + 1) + " 0 ";
    const std::string data = deflated(deflated_zeros(head + "7 ", megabytes));
    rows.push_back({1, static_cast<std::uint32_t>(pdf.size()), 0});
    rows.push_back({2, static_cast<std::uint32_t>(next), 0});
    pdf += std::to_string(next) + " 0 obj\n<< /Type /ObjStm /N 1 /First " +
           std::to_string(head.size()) + " /Length " + std::to_string(data.size()) +
           " /Filter [ /FlateDecode /FlateDecode ] >>\nstream\n" + data + "\nendstream\nendobj\n";
  }
  const std::size_t xref_at = pdf.size();
  rows.push_back({1, static_cast<std::uint32_t>(xref_at), 0});
  std::string table;
  for (const auto& row : rows) {
    table += static_cast<char>(row[0]);
    for (const int shift : {24, 16, 8, 0}) table += static_cast<char>((row[1] >> shift) & 0xFF);
    for (const int shift : {8, 0}) table += static_cast<char>((row[2] >> shift) & 0xFF);
  }
  pdf += std::to_string(next) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(next + 1) +
         " /W [ 1 4 2 ] /Root 1 0 R /Length " + std::to_string(table.size()) + " >>\nstream\n" +
         table + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  return pdf;
}

// A PDF 1.5 document with an empty page tree whose cross-reference sections are
// `sections` streams chained by /Prev, each with its three rows followed by
// `megabytes` MB of NUL bytes (a size a reader warns of but reads on) and
// compressed twice (about 1 kB on disk per section). The sections are read before
// any object, so just opening it inflates sections x megabytes MB.
inline std::string xref_stream_bomb(int sections, std::size_t megabytes) {
  std::string pdf = "%PDF-1.5\n%\xB5\xED\xAE\xFB\n";
  const auto o1 = static_cast<std::uint32_t>(pdf.size());
  pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  const auto o2 = static_cast<std::uint32_t>(pdf.size());
  pdf += "2 0 obj\n<< /Type /Pages /Kids [ ] /Count 0 >>\nendobj\n";
  // Rows of W [1 4 2]: the free head of the list, then objects 1 and 2.
  std::string rows;
  for (const auto& [type, field, gen] : {std::tuple{0u, 0u, 0xFFFFu}, {1u, o1, 0u}, {1u, o2, 0u}}) {
    rows += static_cast<char>(type);
    for (const int shift : {24, 16, 8, 0}) rows += static_cast<char>((field >> shift) & 0xFF);
    for (const int shift : {8, 0}) rows += static_cast<char>((gen >> shift) & 0xFF);
  }
  const std::string data = deflated(deflated_zeros(rows, megabytes));
  std::size_t prev = 0;
  for (int k = 0; k < sections; ++k) {
    const std::size_t at = pdf.size();
    pdf += std::to_string(3 + k) + " 0 obj\n<< /Type /XRef /Size 3 /W [ 1 4 2 ] /Root 1 0 R" +
           (k > 0 ? " /Prev " + std::to_string(prev) : std::string()) + " /Length " +
           std::to_string(data.size()) + " /Filter [ /FlateDecode /FlateDecode ] >>\nstream\n" +
           data + "\nendstream\nendobj\n";
    prev = at;
  }
  return pdf + "startxref\n" + std::to_string(prev) + "\n%%EOF\n";
}

}  // namespace ira::testing
