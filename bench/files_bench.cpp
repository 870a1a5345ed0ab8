// The file layer against its physical floors: the same bytes parsed, built, written or cut by
// the barest code that could do it.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <simdjson.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "files/csv_file.h"
#include "files/hybrids_file.h"
#include "files/save_file.h"
#include "model/hybrid_list.h"
#include "model/scoring.h"

using namespace qrn;

namespace {

const QTemporaryDir &BenchDir()
{
    static const QTemporaryDir dir;
    return dir;
}

const THybridDataArray &SampleList(std::size_t n)
{
    static std::map<std::size_t, THybridDataArray> lists;
    THybridDataArray &list = lists[n];
    if (list.empty()) {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> kind(0, HybridKindCount - 1), aspect(0, 999), qty(0, 5000), source(0, 1);
        list.resize(n);
        for (THybridData &h : list) {
            h.HybridID = kind(rng);
            for (int a = 0; a < AspectCount; ++a)
                AspectAt(h.Aspects, a) = aspect(rng);
            h.Quantity = qty(rng);
            h.Status = source(rng);
            h.CY = ComputeCY(h);
            CheckHybridBounds(h);
        }
    }
    return list;
}

// A file of the sample list in the given form, written once per size.
QString SampleFile(std::size_t n, bool csv)
{
    const QString path = BenchDir().filePath(QString("sample-%1.%2").arg(n).arg(csv ? "csv" : "hybrids"));
    if (!QFile::exists(path)) {
        const THybridDataArray &list = SampleList(n);
        SaveFileAtomically(path, csv ? WriteCsvText(list) : WriteHybridsText(list));
    }
    return path;
}

std::string ReadPlain(const QString &path)
{
    std::string bytes;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    bytes.resize(std::size_t(size));
    (void)!::pread(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    return bytes;
}

// One write into a temporary file beside the target, fdatasync, rename: an atomic save's least.
void WritePlain(const std::string &path, const std::string &bytes)
{
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    (void)!::write(fd, bytes.data(), bytes.size());
    ::fdatasync(fd);
    ::close(fd);
    std::rename(temp.c_str(), path.c_str());
}

std::size_t FileBytes(const QString &path) { return std::size_t(QFile(path).size()); }

long StatusKiB(const char *key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::strlen(key)));
    return 0;
}

void BM_LoadHybridsFile(benchmark::State &state)
{
    const QString path = SampleFile(std::size_t(state.range(0)), false);
    double peakOverFile = 0;
    for (auto _ : state) {
        // Peak resident memory over the load, from a reset high-water mark.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusKiB("VmRSS:");
        THybridList document;
        const TReadResult read = ReadWholeFile(path);
        auto list = ReadHybridsText(std::string_view(read.bytes->constData(), std::size_t(read.bytes->size())));
        document.HybridsLoaded(std::move(*list));
        benchmark::DoNotOptimize(document.Hybrids().data());
        peakOverFile = std::max(peakOverFile, double(StatusKiB("VmHWM:") - before) * 1024 / double(FileBytes(path)));
    }
    state.counters["peak_mem_per_file_byte"] = peakOverFile;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FileBytes(path)));
}

void BM_LoadHybridsFile_Floor(benchmark::State &state)
{
    const QString path = SampleFile(std::size_t(state.range(0)), false);
    const std::string bytes = ReadPlain(path);
    for (auto _ : state) {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        benchmark::DoNotOptimize(parser.parse(bytes).get(root));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

void BM_SaveHybridsFile(benchmark::State &state)
{
    const THybridDataArray &list = SampleList(std::size_t(state.range(0)));
    const QString path = BenchDir().filePath("saved.hybrids");
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveFileAtomically(path, WriteHybridsText(list)));
}

void AppendInt(std::string &out, std::int32_t value)
{
    char digits[11];
    out.append(digits, std::to_chars(digits, digits + 11, value).ptr);
}

void BM_SaveHybridsFile_Floor(benchmark::State &state)
{
    const THybridDataArray &list = SampleList(std::size_t(state.range(0)));
    const std::string path = BenchDir().filePath("floor.hybrids").toStdString();
    for (auto _ : state) {
        std::string text;
        text.reserve(list.size() * 200 + 16);
        text += "{\"Hybrids\":[";
        for (const THybridData &h : list) {
            text += "{\"HybridID\":";
            AppendInt(text, h.HybridID);
            text += ",\"CY\":";
            AppendInt(text, h.CY);
            text += ",\"Quantity\":";
            AppendInt(text, h.Quantity);
            text += ",\"Status\":";
            AppendInt(text, h.Status);
            text += ",\"Aspects\":{\"Con\":";
            AppendInt(text, h.Aspects.Con);
            text += ",\"Den\":";
            AppendInt(text, h.Aspects.Den);
            text += ",\"Mal\":";
            AppendInt(text, h.Aspects.Mal);
            text += ",\"Rea\":";
            AppendInt(text, h.Aspects.Rea);
            text += ",\"Res\":";
            AppendInt(text, h.Aspects.Res);
            text += "}},";
        }
        if (!list.empty())
            text.pop_back();
        text += "]}";
        WritePlain(path, text);
    }
}

void BM_ExportCsv(benchmark::State &state)
{
    const THybridDataArray &list = SampleList(std::size_t(state.range(0)));
    const QString path = BenchDir().filePath("export.csv");
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveFileAtomically(path, WriteCsvText(list)));
}

void BM_ExportCsv_Floor(benchmark::State &state)
{
    const THybridDataArray &list = SampleList(std::size_t(state.range(0)));
    const std::string path = BenchDir().filePath("floor.csv").toStdString();
    for (auto _ : state) {
        std::string text;
        text.reserve(list.size() * 80 + 32);
        text += "Hybrid,CY,Con,Den,Mal,Rea,Res\r\n";
        for (const THybridData &h : list) {
            text += HybridNames[h.HybridID];
            for (const std::int32_t v : {h.CY, h.Aspects.Con, h.Aspects.Den, h.Aspects.Mal, h.Aspects.Rea, h.Aspects.Res}) {
                text += ',';
                AppendInt(text, v);
            }
            text += "\r\n";
        }
        WritePlain(path, text);
    }
}

void BM_ImportCsv(benchmark::State &state)
{
    const QString path = SampleFile(std::size_t(state.range(0)), true);
    for (auto _ : state) {
        const TReadResult read = ReadWholeFile(path);
        benchmark::DoNotOptimize(ImportCsvText(*read.bytes));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FileBytes(path)));
}

// The plain export form only: seven comma-separated fields, the kind by its exact name.
void BM_ImportCsv_Floor(benchmark::State &state)
{
    const QString path = SampleFile(std::size_t(state.range(0)), true);
    for (auto _ : state) {
        const std::string bytes = ReadPlain(path);
        THybridDataArray list;
        const char *p = bytes.data(), *end = p + bytes.size();
        while (p < end) {
            const char *eol = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
            if (!eol)
                eol = end;
            const char *comma = static_cast<const char *>(std::memchr(p, ',', std::size_t(eol - p)));
            const std::int32_t kind = comma ? FindHybridType(std::string_view(p, std::size_t(comma - p))) : -1;
            if (kind >= 0) {
                THybridData h;
                h.HybridID = kind;
                std::int32_t fields[6] = {};
                const char *q = comma + 1;
                for (std::int32_t &f : fields) {
                    q = std::from_chars(q, eol, f).ptr;
                    if (q < eol && *q == ',')
                        ++q;
                }
                h.Aspects = {fields[1], fields[2], fields[3], fields[4], fields[5]};
                list.push_back(h);
            }
            p = eol + 1;
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FileBytes(path)));
}

} // namespace

#define QRN_FILE_BENCH(name) BENCHMARK(name)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()
QRN_FILE_BENCH(BM_LoadHybridsFile);
QRN_FILE_BENCH(BM_LoadHybridsFile_Floor);
QRN_FILE_BENCH(BM_SaveHybridsFile);
QRN_FILE_BENCH(BM_SaveHybridsFile_Floor);
QRN_FILE_BENCH(BM_ExportCsv);
QRN_FILE_BENCH(BM_ExportCsv_Floor);
QRN_FILE_BENCH(BM_ImportCsv);
QRN_FILE_BENCH(BM_ImportCsv_Floor);
