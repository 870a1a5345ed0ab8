// Any bytes under the program's drag type: the decoder must not crash, what it takes must be a
// record the list may hold (or the blender's empty output), and it must be exactly those bytes.
#include <cstddef>
#include <cstdint>

#include "files/drag_payload.h"
#include "model/blender.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto drag = qrn::DecodeDragPayload(bytes);
    if (!drag)
        return 0;
    const qrn::THybridData &h = drag->hybrid;
    const bool empty = h == qrn::EmptyHybrid() && drag->origin == qrn::DragOrigin::BlenderOutput;
    if (!empty && (!qrn::IsKnownKind(h.HybridID) || h.Status < 0 || h.Status > 3))
        __builtin_trap();
    if (qrn::EncodeDragPayload(h, drag->origin) != bytes)
        __builtin_trap();
    return 0;
}
