// Reading settings.ini against its floor: the same bytes cut into lines.
#include <benchmark/benchmark.h>

#include <QByteArray>

#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "files/settings_store.h"

using namespace qrn;

namespace {

// A settings file of n entries in sections of ten, as a hand-kept file would hold them: whole
// numbers, true/false, hex and fractions, and text, with the program's own two sections first.
const QByteArray &SampleSettings(int n)
{
    static std::map<int, QByteArray> texts;
    QByteArray &text = texts[n];
    if (text.isEmpty()) {
        text = ";Automatically generated file. DO NOT MODIFY!!!\r\n"
               "\r\n[frmBlender]\r\nState=0\r\nLeft=120\r\nTop=80\r\n"
               "\r\n[frmQRNMain]\r\nState=0\r\nWidth=568\r\nHeight=700\r\nLeft=300\r\nTop=100\r\n";
        const char *values[] = {"%1", "true", "-%1", "$%1", "Some text %1", "False", "%1.5", "C:\\Games\\Hybrids\\%1"};
        for (int i = 0; i < n; ++i) {
            if (i % 10 == 0)
                text += "\r\n[Section" + QByteArray::number(i / 10) + "]\r\n";
            text += "Entry" + QByteArray::number(i) + "=" + QByteArray(values[i % 8]).replace("%1", QByteArray::number(i)) + "\r\n";
        }
    }
    return text;
}

void BM_ReadSettings(benchmark::State &state)
{
    const QByteArray &text = SampleSettings(int(state.range(0)));
    for (auto _ : state) {
        TSettingsStore store;
        store.Parse(text);
        benchmark::DoNotOptimize(store.ReadInteger("frmQRNMain", "Left"));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.size());
}

// Every reading must at least find where each line ends (CR, LF or CR LF) and keep the lines:
// here each line's place, eight bytes at a time past bytes that cannot end one.
void BM_ReadSettings_Floor(benchmark::State &state)
{
    const QByteArray &text = SampleSettings(int(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string_view> lines;
        const char *p = text.constData(), *end = p + text.size();
        while (p != end) {
            const char *begin = p;
            constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
            for (std::uint64_t word; end - p >= 8; p += 8) {
                std::memcpy(&word, p, 8);
                if (((word - ones * 14) & ~word & highs) != 0)
                    break;
            }
            while (p != end && *p != '\r' && *p != '\n')
                ++p;
            lines.emplace_back(begin, std::size_t(p - begin));
            if (p != end)
                p += (*p == '\r' && p + 1 != end && p[1] == '\n') ? 2 : 1;
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * text.size());
}

} // namespace

BENCHMARK(BM_ReadSettings)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSettings_Floor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
