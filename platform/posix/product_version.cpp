#include "platform/product_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <json/json.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

namespace devbench::platform {
namespace {

// The package-metadata note of systemd's convention: owner "FDO", this type, a JSON descriptor.
constexpr std::string_view kNoteOwner{"FDO\0", 4};
constexpr std::uint32_t kNoteType = 0xcafe1a7e;
constexpr std::uint32_t kSectionNote = 7;  // SHT_NOTE
constexpr std::uint32_t kSegmentNote = 4;  // PT_NOTE
// Package notes are tens of bytes; a note area claiming more than this is not read.
constexpr std::uint64_t kMaxNoteArea = 1 << 20;
// Real header tables stay far below this (65535 entries of 64 bytes is 4 MiB).
constexpr std::uint64_t kMaxTable = 4 << 20;

// A file read only at offsets checked against its size: every number in the file may lie.
class CheckedFile {
 public:
  explicit CheckedFile(const std::filesystem::path& path)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat info {};
    if (fd_ >= 0 && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
      size_ = static_cast<std::uint64_t>(info.st_size);
    }
  }
  ~CheckedFile() {
    if (fd_ >= 0) close(fd_);
  }
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  // The `length` bytes at `offset`, or nothing when they are not all inside the file.
  std::optional<std::string> Read(std::uint64_t offset, std::uint64_t length) const {
    if (offset > size_ || length > size_ - offset) return std::nullopt;
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
      const ssize_t got =
          pread(fd_, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return std::nullopt;
      done += static_cast<std::size_t>(got);
    }
    return bytes;
  }

 private:
  int fd_;
  std::uint64_t size_ = 0;
};

// Little-endian unsigned field of `width` bytes at `offset`; the caller checked the bounds.
std::uint64_t Field(std::string_view bytes, std::size_t offset, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  }
  return value;
}

// Where the fields this reader needs sit in one header table (sections or segments).
struct TableLayout {
  std::size_t table_at, entry_size_at, count_at;                 // in the file header
  std::size_t entry_min, type_at, offset_at, size_at, align_at;  // in one entry
  std::uint32_t note_type;
};

struct ElfLayout {
  std::size_t header_size;
  std::size_t word;  // size of an address or offset
  TableLayout sections, segments;
};

constexpr ElfLayout kElf32{52,
                           4,
                           {0x20, 0x2E, 0x30, 0x28, 0x04, 0x10, 0x14, 0x20, kSectionNote},
                           {0x1C, 0x2A, 0x2C, 0x20, 0x00, 0x04, 0x10, 0x1C, kSegmentNote}};
constexpr ElfLayout kElf64{64,
                           8,
                           {0x28, 0x3A, 0x3C, 0x40, 0x04, 0x18, 0x20, 0x30, kSectionNote},
                           {0x20, 0x36, 0x38, 0x38, 0x00, 0x08, 0x20, 0x30, kSegmentNote}};

struct NoteArea {
  std::uint64_t offset;
  std::uint64_t size;
  std::uint64_t align;
};

std::optional<std::string> VersionFromJson(std::string_view json) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["stackLimit"] = 64;
  Json::Value root;
  std::string errors;
  try {
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;  // nesting deeper than the limit
  }
  if (!root.isObject() || !root["version"].isString()) return std::nullopt;
  return root["version"].asString();
}

std::optional<std::string> VersionFromNotes(std::string_view notes, std::uint64_t area_align) {
  // Notes in an area aligned to 8 are padded to 8; everything else to 4.
  const std::uint64_t pad = area_align == 8 ? 8 : 4;
  const auto padded = [pad](std::uint64_t n) { return (n + pad - 1) / pad * pad; };
  std::uint64_t at = 0;
  while (notes.size() - at >= 12) {
    const std::uint64_t name_size = Field(notes, at, 4);
    const std::uint64_t desc_size = Field(notes, at + 4, 4);
    const std::uint64_t type = Field(notes, at + 8, 4);
    const std::uint64_t name_at = at + 12;
    const std::uint64_t desc_at = name_at + padded(name_size);
    if (desc_at > notes.size() || desc_size > notes.size() - desc_at) return std::nullopt;
    if (type == kNoteType && notes.substr(name_at, name_size) == kNoteOwner) {
      std::string_view desc = notes.substr(desc_at, desc_size);
      return VersionFromJson(desc.substr(0, desc.find('\0')));
    }
    at = desc_at + padded(desc_size);
    if (at > notes.size()) return std::nullopt;
  }
  return std::nullopt;
}

void CollectNoteAreas(const CheckedFile& file, std::string_view header, std::size_t word,
                      const TableLayout& layout, std::vector<NoteArea>& areas) {
  const std::uint64_t table = Field(header, layout.table_at, word);
  const std::uint64_t entry_size = Field(header, layout.entry_size_at, 2);
  const std::uint64_t count = Field(header, layout.count_at, 2);
  if (table == 0 || entry_size < layout.entry_min || entry_size * count > kMaxTable) return;
  const std::optional<std::string> entries = file.Read(table, entry_size * count);
  if (!entries) return;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string_view entry = std::string_view(*entries).substr(i * entry_size);
    if (Field(entry, layout.type_at, 4) != layout.note_type) continue;
    areas.push_back({Field(entry, layout.offset_at, word), Field(entry, layout.size_at, word),
                     Field(entry, layout.align_at, word)});
  }
}

}  // namespace

std::optional<std::string> ReadProductVersion(const std::filesystem::path& executable) {
  const CheckedFile file(executable);
  const std::optional<std::string> ident = file.Read(0, 16);
  // Magic, then class 1 (32-bit) or 2 (64-bit), then data 1 (little endian).
  if (!ident ||
      !ident->starts_with("\x7f"
                          "ELF") ||
      (*ident)[5] != 1)
    return std::nullopt;
  const ElfLayout* elf = nullptr;
  if ((*ident)[4] == 1) elf = &kElf32;
  if ((*ident)[4] == 2) elf = &kElf64;
  if (!elf) return std::nullopt;
  const std::optional<std::string> header = file.Read(0, elf->header_size);
  if (!header) return std::nullopt;
  // The note sections, then the note segments: a stripped file may have only the latter.
  std::vector<NoteArea> areas;
  CollectNoteAreas(file, *header, elf->word, elf->sections, areas);
  CollectNoteAreas(file, *header, elf->word, elf->segments, areas);
  for (const NoteArea& area : areas) {
    if (area.size > kMaxNoteArea) continue;
    const std::optional<std::string> notes = file.Read(area.offset, area.size);
    if (!notes) continue;
    if (std::optional<std::string> version = VersionFromNotes(*notes, area.align)) return version;
  }
  return std::nullopt;
}

}  // namespace devbench::platform
