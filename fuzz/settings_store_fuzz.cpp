// Any bytes, up to a megabyte and more (scripts/fuzz.sh sets the length), so that a reading that
// is not linear shows as a slow unit: parsing must not crash, a written file must read back to
// the same bytes, and an entry the program stores must be found again, also after a rewrite.
#include <cstddef>
#include <cstdint>

#include "files/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Kept from one input to the next: each Parse starts the store afresh, and the room of its
    // lists, megabytes for a large input, is not asked for and faulted in again each time.
    static qrn::TSettingsStore store, again, third;
    store.Parse(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    (void)store.ReadInteger("frmQRNMain", "Left");
    (void)store.ReadBool("frmBlender", "Topmost");
    const QByteArray written = store.Serialize();
    again.Parse(written);
    if (again.Serialize() != written)
        __builtin_trap();
    again.WriteInteger("frmBlender", "Left", -7);
    if (again.ReadInteger(" FRMBLENDER", "left ") != -7)
        __builtin_trap();
    third.Parse(again.Serialize());
    if (third.ReadInteger("frmBlender", "Left") != -7)
        __builtin_trap();
    // What this call took is given back before it returns: the input's bytes go with it, and
    // libFuzzer, seeing more allocations than frees, would run the input again to look for a
    // leak. The lists keep their room.
    store.Parse({});
    again.Parse({});
    third.Parse({});
    return 0;
}
