// Any bytes: parsing must not crash, and a written file must read back to the same bytes.
#include <cstddef>
#include <cstdint>

#include "files/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    qrn::TSettingsStore store;
    store.Parse(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    (void)store.ReadInteger("frmQRNMain", "Left");
    (void)store.ReadBool("frmBlender", "Topmost");
    const QByteArray written = store.Serialize();
    qrn::TSettingsStore again;
    again.Parse(written);
    if (again.Serialize() != written)
        __builtin_trap();
    return 0;
}
