#include "tools/test-recorder/windows_program.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace devbench::recorder {
namespace {

// One section holds code and imports; the headers take the first file-aligned block.
constexpr std::uint32_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kSectionRva = 0x1000;
constexpr std::uint32_t kPeOffset = 0x40;
constexpr std::uint32_t kOptionalHeader = kPeOffset + 4 + 20;
constexpr std::uint16_t kOptionalHeaderSize = 112 + 16 * 8;
constexpr std::uint32_t kSectionTable = kOptionalHeader + kOptionalHeaderSize;

// Where the pieces of the section lie, as offsets into it.
constexpr std::uint32_t kImportDescriptors = 0x40;  // KERNEL32.dll's, then the empty one
constexpr std::uint32_t kLookupTable = 0x70;
constexpr std::uint32_t kAddressTable = 0x80;  // the loader writes ExitProcess's address here
constexpr std::uint32_t kHintName = 0x90;
constexpr std::uint32_t kDllName = 0xA0;
constexpr std::uint32_t kSectionUsed = 0xB0;

class Image {
 public:
  explicit Image(std::size_t size) : bytes_(size, '\0') {}
  void Put16(std::size_t at, std::uint16_t value) { Put(at, value, 2); }
  void Put32(std::size_t at, std::uint32_t value) { Put(at, value, 4); }
  void Put64(std::size_t at, std::uint64_t value) { Put(at, value, 8); }
  void PutBytes(std::size_t at, const void* data, std::size_t size) {
    std::memcpy(bytes_.data() + at, data, size);
  }
  std::string Take() { return std::move(bytes_); }

 private:
  // PE fields are little-endian whatever machine writes them.
  void Put(std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes_[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  std::string bytes_;
};

void WriteHeaders(Image& image) {
  image.PutBytes(0, "MZ", 2);
  image.Put32(0x3C, kPeOffset);
  image.PutBytes(kPeOffset, "PE\0\0", 4);
  const std::uint32_t coff = kPeOffset + 4;
  image.Put16(coff, 0x8664);  // x86-64
  image.Put16(coff + 2, 1);   // one section
  image.Put16(coff + 16, kOptionalHeaderSize);
  // Executable, no relocations (it loads at its image base), large-address aware.
  image.Put16(coff + 18, 0x0001 | 0x0002 | 0x0020);

  const std::uint32_t o = kOptionalHeader;
  image.Put16(o, 0x20B);  // PE32+
  image.Put32(o + 4, kFileAlignment);
  image.Put32(o + 16, kSectionRva);  // the entry point: the section's first byte
  image.Put32(o + 20, kSectionRva);
  image.Put64(o + 24, 0x140000000);
  image.Put32(o + 32, kSectionAlignment);
  image.Put32(o + 36, kFileAlignment);
  image.Put16(o + 40, 6);  // Windows Vista or later
  image.Put16(o + 48, 6);
  image.Put32(o + 56, kSectionRva + kSectionAlignment);
  image.Put32(o + 60, kFileAlignment);
  image.Put16(o + 68, 3);       // console
  image.Put16(o + 70, 0x8100);  // NX-compatible, terminal-server aware
  image.Put64(o + 72, 0x100000);
  image.Put64(o + 80, 0x1000);
  image.Put64(o + 88, 0x100000);
  image.Put64(o + 96, 0x1000);
  image.Put32(o + 108, 16);
  image.Put32(o + 112 + 1 * 8, kSectionRva + kImportDescriptors);  // the import directory
  image.Put32(o + 112 + 1 * 8 + 4, 2 * 20);
  image.Put32(o + 112 + 12 * 8, kSectionRva + kAddressTable);  // the import address table
  image.Put32(o + 112 + 12 * 8 + 4, 2 * 8);

  const std::uint32_t s = kSectionTable;
  image.PutBytes(s, ".text", 5);
  image.Put32(s + 8, kSectionUsed);
  image.Put32(s + 12, kSectionRva);
  image.Put32(s + 16, kFileAlignment);
  image.Put32(s + 20, kFileAlignment);
  // Code, readable and writable: the loader fills the address table in the same section.
  image.Put32(s + 36, 0x00000020 | 0x00000040 | 0x20000000 | 0x40000000 | 0x80000000);
}

void WriteSection(Image& image, int status) {
  const std::uint32_t at = kFileAlignment;
  // sub rsp, 0x28 (the callee's home space, and rsp aligned to 16 at the call);
  // mov ecx, status; call [rip + to the address table]; int3.
  const unsigned char code[] = {0x48, 0x83, 0xEC, 0x28, 0xB9, 0, 0, 0,
                                0,    0xFF, 0x15, 0,    0,    0, 0, 0xCC};
  image.PutBytes(at, code, sizeof code);
  image.Put32(at + 5, static_cast<std::uint32_t>(status));
  image.Put32(at + 11, kAddressTable - 15);  // rip points past the call, at offset 15

  image.Put32(at + kImportDescriptors, kSectionRva + kLookupTable);
  image.Put32(at + kImportDescriptors + 12, kSectionRva + kDllName);
  image.Put32(at + kImportDescriptors + 16, kSectionRva + kAddressTable);
  image.Put64(at + kLookupTable, kSectionRva + kHintName);
  image.Put64(at + kAddressTable, kSectionRva + kHintName);
  image.PutBytes(at + kHintName + 2, "ExitProcess", 11);
  image.PutBytes(at + kDllName, "KERNEL32.dll", 12);
}

}  // namespace

std::string MinimalWindowsProgram(int status) {
  Image image(2 * kFileAlignment);
  WriteHeaders(image);
  WriteSection(image, status);
  return image.Take();
}

}  // namespace devbench::recorder
