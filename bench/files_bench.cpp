// The file layer against its physical floors: the same bytes parsed, built, written or cut by
// the barest code that could do it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>



#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/checked_read.h"
#include "files/csv_file.h"
#include "files/hybrids_file.h"
#include "files/save_file.h"
#include "model/hybrid_list.h"
#include "model/scoring.h"
#include "ui/main/file_commands.h"
#include "ui/grid/hybrid_grid.h"
#include "ui/grid/hybrid_grid_model.h"
#include "ui/main/main_window.h"
#include "ui/prompts.h"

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

// The file's bytes in a newly allocated buffer of its size, left uninitialised: every reader
// must at least bring each byte of the file into its memory once.
struct TPlainBytes {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

TPlainBytes ReadPlain(const QString &path)
{
    TPlainBytes bytes;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    struct stat st;
    ::fstat(fd, &st);
    bytes.size = std::size_t(st.st_size);
    bytes.data.reset(new char[bytes.size]);
    for (std::size_t done = 0; done < bytes.size;) {
        const ssize_t got = ::read(fd, bytes.data.get() + done, bytes.size - done);
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    ::close(fd);
    return bytes;
}

// Already formatted bytes written into a temporary file beside the target, made durable with
// fdatasync and put in place by rename: what any save that survives a crash has to do. Like the
// save, it leaves the folder unsynced. It starts no writeback before the sync, so a save that
// has the disk write its first MBs while it writes the rest can come in under it.
void WritePlain(const std::string &path, const QByteArray &bytes)
{
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (put <= 0)
            break;
        done += put;
    }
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
    long before = 0, peak = 0;
    for (auto _ : state) {
        // Peak resident memory over the load, from a reset high-water mark; reading it costs
        // a few percent of a small load, so the clock stops for it.
        state.PauseTiming();
        std::ofstream("/proc/self/clear_refs") << "5";
        before = StatusKiB("VmHWM:");
        state.ResumeTiming();
        THybridList document;
        auto list = ReadCheckedHybridsFile(path);
        document.HybridsLoaded(std::move(*list));
        benchmark::DoNotOptimize(document.Hybrids().data());
        state.PauseTiming();
        peak = StatusKiB("VmHWM:");
        peakOverFile = std::max(peakOverFile, double(peak - before) * 1024 / double(FileBytes(path)));
        state.ResumeTiming();
    }
    state.counters["peak_mem_per_file_byte"] = peakOverFile;
    state.counters["VmHWM_before_MiB"] = double(before) / 1024;
    state.counters["VmHWM_after_MiB"] = double(peak) / 1024;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FileBytes(path)));
}

// Reading the file's bytes once is the least any load must do.
void BM_LoadHybridsFile_Floor(benchmark::State &state)
{
    const QString path = SampleFile(std::size_t(state.range(0)), false);
    for (auto _ : state) {
        const TPlainBytes bytes = ReadPlain(path);
        benchmark::DoNotOptimize(bytes.data.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FileBytes(path)));
}

void BM_SaveHybridsFile(benchmark::State &state)
{
    const THybridDataArray &list = SampleList(std::size_t(state.range(0)));
    const QString path = BenchDir().filePath("saved.hybrids");
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveFileInParts(path, HybridsTextParts(list)));
}

// The same bytes, formatted before the clock starts: writing them durably is the least a save does.
void BM_SaveHybridsFile_Floor(benchmark::State &state)
{
    const QByteArray bytes = WriteHybridsText(SampleList(std::size_t(state.range(0))));
    const std::string path = BenchDir().filePath("floor.hybrids").toStdString();
    for (auto _ : state)
        WritePlain(path, bytes);
}

void BM_ExportCsv(benchmark::State &state)
{
    const THybridDataArray &list = SampleList(std::size_t(state.range(0)));
    const QString path = BenchDir().filePath("export.csv");
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveFileInParts(path, CsvTextParts(list)));
}

// The same for the CSV bytes.
void BM_ExportCsv_Floor(benchmark::State &state)
{
    const QByteArray bytes = WriteCsvText(SampleList(std::size_t(state.range(0))));
    const std::string path = BenchDir().filePath("floor.csv").toStdString();
    for (auto _ : state)
        WritePlain(path, bytes);
}

// Prompts that nobody answers: the cases start after the file dialog.
class TSilentPrompts : public TUserPrompts {
public:
    void ShowMessage(const QString &, const QString &, MessageIcon) override {}
    Answer AskYesNoCancel(const QString &, const QString &) override { return Answer::No; }
    std::optional<QString> GetFileName(FileDialogId, const TFileDialogRequest &) override { return std::nullopt; }
    std::optional<QString> InputQuery(const QString &, const QString &, const QString &) override { return std::nullopt; }
    void SetInitialFolder(const QString &) override {}
};

// The real main window, shown offscreen; each case opens a file as the Load command does once
// its dialog has given the name, until the grid has been painted.
void OpenToPaintedGrid(benchmark::State &state, bool csv)
{
    const QString path = SampleFile(std::size_t(state.range(0)), csv);
    TSilentPrompts prompts;
    TfrmQRNMain window(prompts);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        window.fileCommands().OpenChosenFile(path);
        QApplication::processEvents();
    }
    if (window.grid()->gridModel()->rowCount() != state.range(0))
        state.SkipWithError("the file did not fill the grid");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(FileBytes(path)));
}

void BM_LoadToPaintedGrid(benchmark::State &state) { OpenToPaintedGrid(state, false); }

// As for LoadHybridsFile: reading the file once.
void BM_LoadToPaintedGrid_Floor(benchmark::State &state) { BM_LoadHybridsFile_Floor(state); }

void BM_ImportCsv(benchmark::State &state) { OpenToPaintedGrid(state, true); }

// What any import of these bytes must do: read them, cut lines and fields, find the kind, turn
// the five aspects into numbers and compute CY, into a vector with room made up front. Only the
// plain export form is understood: seven comma-separated fields, nothing quoted, no blanks.
void BM_ImportCsv_Floor(benchmark::State &state)
{
    const QString path = SampleFile(std::size_t(state.range(0)), true);
    for (auto _ : state) {
        const TPlainBytes bytes = ReadPlain(path);
        THybridDataArray list;
        list.reserve(bytes.size / 24);
        const char *p = bytes.data.get(), *end = p + bytes.size;
        while (p < end) {
            const char *eol = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
            if (!eol)
                eol = end;
            const char *comma = static_cast<const char *>(std::memchr(p, ',', std::size_t(eol - p)));
            const std::int32_t kind = comma ? FindHybridType(std::string_view(p, std::size_t(comma - p))) : -1;
            if (kind >= 0) {
                THybridData h;
                h.HybridID = kind;
                // CY, the second field, is only cut off: the import computes it and reads no number there.
                const char *cy = static_cast<const char *>(std::memchr(comma + 1, ',', std::size_t(eol - comma - 1)));
                const char *q = cy ? cy + 1 : eol;
                std::int32_t aspects[AspectCount] = {};
                for (std::int32_t &a : aspects) {
                    q = std::from_chars(q, eol, a).ptr;
                    if (q < eol && *q == ',')
                        ++q;
                }
                h.Aspects = {aspects[0], aspects[1], aspects[2], aspects[3], aspects[4]};
                h.CY = ComputeCY(h);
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
// The load also at four million entries (a 450 MB file), the size the reader is built for.
QRN_FILE_BENCH(BM_LoadHybridsFile)->Arg(4000000);
QRN_FILE_BENCH(BM_LoadHybridsFile_Floor)->Arg(4000000);
QRN_FILE_BENCH(BM_LoadToPaintedGrid);
QRN_FILE_BENCH(BM_LoadToPaintedGrid_Floor);
QRN_FILE_BENCH(BM_SaveHybridsFile);
QRN_FILE_BENCH(BM_SaveHybridsFile_Floor);
QRN_FILE_BENCH(BM_ExportCsv);
QRN_FILE_BENCH(BM_ExportCsv_Floor);
QRN_FILE_BENCH(BM_ImportCsv);
QRN_FILE_BENCH(BM_ImportCsv_Floor);
