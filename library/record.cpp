// The continuous record: ReadDataToFile, the record thread, CopySignalDataDllRDTF, CopyLatestRDTF,
// EndRDTF, StopRDTF and InformationFileData.
//
// The record thread keeps two read requests to the module in flight, appends every block to the
// data file as it arrives and puts it into the display ring, which the caller unpacks on its timer.
// The ring and its page counters are guarded by a lock held only while a block is put in or the
// ring is unpacked, so an unpack never sees half a block. Byte counts and file positions are
// 64-bit: a record of 100000 blocks passes 2 GiB.
//
// When the thread falls behind for longer than the module can hold (a disk that stalls, a paused
// process), the module drops whole frames and says how many with the next block. The file then
// goes on with that block; the record counts the frames lost and notes where the first gap lies,
// for the caller to report (LostFramesRDTF). Nothing of it goes into the file.
//
// The file may lose its name while the record runs (deleted, its folder removed, renamed): the
// thread goes on writing into the open file, which the system keeps for as long as it is open.
// FileGoneRDTF tells the caller so; a stop that finds the file gone keeps it open, and
// SaveFileRDTF then writes out what it holds, header and every block, under a name the caller
// gives, as often as it takes: a write-out that fails keeps the file. The copy may take minutes
// for a long record, so the caller may run it on a thread of its own and follow it
// (SaveProgressRDTF), which can also ask it to give up. The copy takes the name only when whole
// and synced, never replacing a file that has appeared there, and the folder is synced after it.
#include "library/Varnetrix.h"
#include "library/acquisition.h"
#include "library/deviceModule.h"
#include "library/recordRing.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;
using vnx::ModuleSession;

using vnx::kMatrixRows;
using vnx::kSlots;
constexpr int32_t kMaxHeaderSize = 1 << 20;

// Status codes of the record exports beyond the device ones.
enum RecordStatus : int32_t {
    kRecreate = 26,
    kHeadlineMemory = 29,
    kOpenForHeader = 30,
    kReadHeader = 31,
    kWriteHeader = 32,
    kRingMemory = 33,
};

// Status codes of SaveFileRDTF beyond 13, 17 and 26.
enum SaveStatus : int32_t {
    kFileNotWritten = 31, // as the record thread's failed write
    kNoFileHeld = 35,
    kFileNotRead = 36,
    kSaveCancelled = 37,
};

// Why a write to a file failed, as the caller is told (WriteFailureRDTF, SaveFileRDTF).
enum FileFailure : int32_t {
    kFailNone = 0,
    kFailDiskFull = 1,
    kFailTooLarge = 2,
    kFailNotWritable = 3,
    kFailDevice = 4,
    kFailNoFolder = 5,
    kFailExists = 6,
    kFailOther = 7,
};

int32_t failureOf(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return kFailDiskFull;
    case EFBIG:
        return kFailTooLarge;
    case EROFS:
    case EACCES:
    case EPERM:
    case EBADF:
    case ETXTBSY:
        return kFailNotWritable;
    case EIO:
    case ENXIO:
    case ENODEV:
        return kFailDevice;
    case ENOENT:
    case ENOTDIR:
        return kFailNoFolder;
    case EEXIST:
        return kFailExists;
    default:
        return kFailOther;
    }
}

// Why the record thread ended; StopRDTF gives 27 + this code: the shared ones, and a failed write.
using vnx::kEndReadData;
using vnx::kEndWait;
constexpr int32_t kEndWrite = 4;

// Who has the record's files (RecordContext::owner).
enum Owner : int32_t {
    kNobody = 0,
    kRecording = 1,
    kWritingOut = 2,
};

// Takes the record's files for `who`; false when a record or a write-out has them.
template <typename Context>
bool takeFiles(Context &c, int32_t who)
{
    int32_t nobody = kNobody;
    return c.owner.compare_exchange_strong(nobody, who, std::memory_order_acq_rel, std::memory_order_acquire);
}

// What the module dropped during a record.
struct RecordLoss {
    int64_t frames = 0;      // in all
    int32_t gaps = 0;        // places where frames went
    int64_t firstGapAt = 0;  // frames of the file before the first gap
    int64_t firstGapFrames = 0;
};

struct RecordContext {
    // Set by ReadDataToFile before the thread starts; read-only while it runs.
    int32_t wordsPerBlock = 0;
    int32_t maxBlocks = 0;
    double rateKHz = 0;
    int32_t channelCount = 0;
    int32_t ringFrames = 0;
    bool clearOnWrap = false;
    lusbapi::AdcParameters adc{};
    ModuleSession session;
    std::unique_ptr<int16_t[]> readBuffer;
    vnx::Overlaps overlapped; // outlive the thread until the module is released
    int file = -1;
    std::string path; // the name the file was created under
    // The file of the last record closed when it had no name any more: kept open, since its
    // content can be reached through nothing else, until SaveFileRDTF has written it out or the
    // next record starts; atomic so that FileGoneRDTF may ask while a write-out runs.
    std::atomic<int> heldFile{-1};
    // The bytes the record wrote into the held file (its header and every block), counted as it
    // wrote them: what a write-out copies and checks its copy against, whatever the file system
    // reports of the file's size.
    int64_t heldBytes = 0;
    // Who has the record's files: nobody, a record (from its start until its stop), or a
    // write-out of the held file. One exchange decides, so that a record and a write-out started
    // at once from two threads never both run: the record would close the held file (and the
    // system reuse its descriptor) under the copy.
    std::atomic<int32_t> owner{kNobody};
    // The write-out of the held file: the bytes written and to write, a request to give up
    // (SaveProgressRDTF), and the write-outs tried since the file became held.
    std::atomic<int64_t> savedBytes{0};
    std::atomic<int64_t> saveTotal{0};
    std::atomic<bool> saveCancel{false};
    int64_t saveAttempts = 0;
    std::thread thread;
    bool active = false; // a record context exists (user-interface thread only)

    // The ring and its counters, guarded by ringLock. The record thread goes first: an unpack
    // waits while it wants the lock, so a caller copying back to back never holds up a block.
    std::mutex ringLock;
    std::atomic<bool> ringWanted{false};
    vnx::DisplayRing ring;

    std::atomic<double> byteCount{0.0};
    int64_t fileBytes = 0; // what the file holds; the record thread's own count behind byteCount
    int64_t headerBytes = 0;
    int64_t blocksHandled = 0; // blocks the record thread has gone to write (its own count)
    // The frames the module dropped, guarded by lossLock: the record thread adds a gap, the caller
    // reads them; both hold the lock only for a copy.
    std::mutex lossLock;
    RecordLoss loss;
    std::atomic<int32_t> endCode{0};
    // Why the write that ended the record failed (FileFailure), set by the record thread.
    std::atomic<int32_t> writeFailure{kFailNone};
    // The status of the stop that closed the record (also one that EndRDTF made), given again by
    // every later StopRDTF until the next record starts.
    int32_t closedStatus = 0;
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> finished{false};
};

// Made on first use and never destroyed, so a record left running at exit ends with the process.
RecordContext &ctx()
{
    static RecordContext *c = new RecordContext;
    return *c;
}

// Writes all `size` bytes; the bytes that reached the file go to `written` even when it fails,
// and the system's error number to `error` (0 when the system took nothing without saying why).
bool writeAll(int fd, const void *data, std::size_t size, int64_t &written, int &error)
{
    const auto *p = static_cast<const char *>(data);
    written = 0;
    error = 0;
    while (static_cast<std::size_t>(written) < size) {
        const ssize_t n = ::write(fd, p + written, size - static_cast<std::size_t>(written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// Whether the open file `fd` is still the one under the record's name: it has a name at all, and
// the name leads to it (not to nothing, nor to another file put in its place).
bool underItsName(const RecordContext &c, int fd)
{
    struct stat held{}, named{};
    if (fd < 0 || ::fstat(fd, &held) != 0 || held.st_nlink == 0)
        return false;
    if (::stat(c.path.c_str(), &named) != 0)
        return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void closeHeld(RecordContext &c)
{
    if (const int fd = c.heldFile.exchange(-1); fd >= 0)
        ::close(fd);
}

void setFileBytes(RecordContext &c, int64_t bytes)
{
    // Only the record thread changes the count; the caller only reads it.
    c.fileBytes = bytes;
    c.byteCount.store(static_cast<double>(bytes), std::memory_order_release);
}

// The module dropped `framesLost` frames just before the block now in hand, which the file takes
// next: a gap behind the frames the file holds so far.
void noteLoss(RecordContext &c, uint64_t framesLost)
{
    if (framesLost == 0)
        return;
    const auto frames = static_cast<int64_t>(std::min<uint64_t>(framesLost, INT64_MAX / 4));
    const int64_t before = (c.fileBytes - c.headerBytes) / 2 / c.channelCount;
    std::lock_guard lock(c.lossLock);
    if (c.loss.gaps == 0) {
        c.loss.firstGapAt = before;
        c.loss.firstGapFrames = frames;
    }
    c.loss.frames += frames;
    if (c.loss.gaps < INT32_MAX)
        ++c.loss.gaps;
}

// Writes one block to the file and counts its bytes; false (end code 4) when the write failed.
// A write the disk took only in part is cut back to the last whole frame, so the record never
// ends inside a frame (or inside a code); the count follows the file.
bool writeBlock(RecordContext &c, const int16_t *block)
{
    // A test hook: a disk that keeps the n-th write waiting (VARNETRIX_FAULTS "WriteStall#n").
    if (vnx::faultInjectedAt("WriteStall", ++c.blocksHandled))
        std::this_thread::sleep_for(2500ms);
    int64_t written = 0;
    int error = 0;
    const bool ok =
        writeAll(c.file, block, sizeof(int16_t) * static_cast<std::size_t>(c.wordsPerBlock), written, error);
    int64_t bytes = c.fileBytes + written;
    if (!ok) {
        c.writeFailure.store(failureOf(error), std::memory_order_release);
        const int64_t frameBytes = int64_t{2} * c.channelCount;
        const int64_t body = bytes - c.headerBytes;
        const int64_t whole = c.headerBytes + (body - body % frameBytes);
        if (whole != bytes && ::ftruncate(c.file, static_cast<off_t>(whole)) == 0)
            bytes = whole;
        c.endCode = kEndWrite;
    }
    setFileBytes(c, bytes);
    return ok;
}

// The record thread's blocks: those up to the last, then the last one.
void recordBlocks(RecordContext &c, vnx::ReadRequests &request)
{
    lusbapi::DeviceHandle *device = c.session.handle;
    int current = 0;
    int last = 0; // the request issued last
    if (c.maxBlocks > 1) {
        // Blocks 1 .. M - 1; one request is always queued while a block is handled.
        for (int32_t k = 1;;) {
            const int next = 1 - current;
            if (!c.session.module->ReadData(&request[next])) {
                c.endCode = kEndReadData;
                break;
            }
            last = next;
            if (c.endCode != 0)
                break;
            if (!vnx::waitRequest(device, c.overlapped[current])) {
                c.endCode = kEndWait;
                break;
            }
            noteLoss(c, c.overlapped[current].framesLost);
            if (!writeBlock(c, request[current].buffer))
                break;
            {
                c.ringWanted.store(true, std::memory_order_release);
                std::lock_guard lock(c.ringLock);
                c.ringWanted.store(false, std::memory_order_release);
                c.ring.put(request[current].buffer, c.wordsPerBlock, c.clearOnWrap);
            }
            if (c.endCode != 0)
                break;
            std::this_thread::sleep_for(20ms);
            if (c.stopRequest.load(std::memory_order_acquire))
                break;
            if (++k >= c.maxBlocks)
                break;
            current = next;
        }
    }
    // The last block, which is not put into the ring. A request that failed leaves its half
    // of the buffer as it was, so nothing of it is written.
    if (c.endCode == 0) {
        if (!vnx::waitRequest(device, c.overlapped[last])) {
            c.endCode = kEndWait;
        } else {
            noteLoss(c, c.overlapped[last].framesLost);
            writeBlock(c, request[last].buffer);
        }
    }
}

// The record thread: the converter stopped, the two requests laid out and the first queued, the
// converter started; then the blocks (recordBlocks), and the exit sequence.
void serviceReadThreadRDTF()
{
    RecordContext &c = ctx();
    const auto W = static_cast<uint32_t>(c.wordsPerBlock);
    const auto timeOut = static_cast<uint32_t>(c.wordsPerBlock / c.rateKHz + 1000.0);
    vnx::runReads(c.session.module, c.session.handle, c.readBuffer.get(), W, c.overlapped, timeOut, c.endCode,
                  c.finished, [&c](vnx::ReadRequests &request) { recordBlocks(c, request); });
}

void closeFile(RecordContext &c)
{
    if (c.file >= 0)
        ::close(c.file);
    c.file = -1;
}

void freeBuffers(RecordContext &c)
{
    c.readBuffer.reset();
    std::lock_guard lock(c.ringLock);
    c.ring.release();
}

// Checks what the buffers, the ring and the control table are built from.
bool parametersValid(const char *fileName, int32_t headerSize, int32_t W, double rateKHz, int32_t C,
                     const int32_t *channelOn, const int32_t *channelVolume, int32_t R)
{
    if (!fileName || headerSize < 0 || headerSize > kMaxHeaderSize || W < 1 || !(rateKHz > 0.0) || C < 1 ||
        C > kSlots || !channelOn || !channelVolume || R < 1 || R > kMatrixRows)
        return false;
    // A block never laps the ring.
    if (static_cast<int64_t>(W) > static_cast<int64_t>(C) * R)
        return false;
    return vnx::channelsValid(C, channelOn, channelVolume);
}

// Reads the first `size` bytes of the file; 30 when it cannot be opened as a regular file, 31 when
// it is shorter or cannot be read.
int32_t readHeadline(const char *fileName, char *buffer, int32_t size)
{
    // Not blocking on a pipe; anything but a regular file is refused.
    const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return kOpenForHeader;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kOpenForHeader;
    }
    int64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, static_cast<std::size_t>(size - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    return done == size ? int32_t{vnx::kOk} : int32_t{kReadHeader};
}

} // namespace

VARNETRIX_API int32_t ReadDataToFile(const char *fileName, int32_t headerSize, int32_t wordsPerBlock,
                                     int32_t maxBlocks, double rateKHz, int32_t channelCount,
                                     const int32_t *channelOn, const int32_t *channelVolume, int32_t inputMode,
                                     int32_t synchroAdType, int32_t synchroAdMode, int32_t synchroAdChannel,
                                     int32_t synchroAdPorog, char *serial, int32_t differential,
                                     int32_t ringFrames, int32_t clearOnWrap)
{
    RecordContext &c = ctx();
    // One record at a time, and none while the last one's file is being written out (it would let
    // that file go under the copy). The files are the record's from here until its stop, or given
    // back by a start that fails.
    if (!takeFiles(c, kRecording))
        return vnx::kThread;
    struct Claim {
        RecordContext &c;
        bool kept = false;
        ~Claim()
        {
            if (!kept)
                c.owner.store(kNobody, std::memory_order_release);
        }
    } claim{c};

    // The context of the last record cleared.
    c.wordsPerBlock = wordsPerBlock;
    c.maxBlocks = maxBlocks;
    c.rateKHz = rateKHz;
    c.channelCount = channelCount;
    c.ringFrames = ringFrames;
    c.clearOnWrap = clearOnWrap == 1;
    c.endCode = 0;
    c.writeFailure = kFailNone;
    c.closedStatus = 0;
    c.stopRequest = false;
    c.finished = false;
    {
        std::lock_guard lock(c.ringLock);
        c.ring = vnx::DisplayRing();
    }
    if (!parametersValid(fileName, headerSize, wordsPerBlock, rateKHz, channelCount, channelOn, channelVolume,
                         ringFrames))
        return vnx::kBadParameters;

    // Open the module.
    std::unique_ptr<char[]> headline;
    auto fail = [&](int32_t code) {
        closeFile(c);
        freeBuffers(c);
        return vnx::releaseModule(c.session, code);
    };
    if (int32_t r = vnx::openForAcquisition(c.session, serial))
        return fail(r);

    // ADC parameters: what the module holds, with ours on top.
    lusbapi::AdcParameters &p = c.adc;
    if (!c.session.module->GET_ADC_PARS(&p))
        return fail(vnx::kGetAdcPars);
    vnx::applyAdcSettings(p, {inputMode, synchroAdType, synchroAdMode, synchroAdChannel, synchroAdPorog, differential},
                          channelCount, channelOn, channelVolume, [](int, int, int) {});
    p.adcRateKHz = rateKHz;
    p.interFrameDelayMs = 0.0;

    if (!c.session.module->SET_ADC_PARS(&p))
        return fail(vnx::kSetAdcPars);

    // The header buffer, then the read buffer.
    if (!vnx::faultInjected("BufferHeadline"))
        headline.reset(new (std::nothrow) char[static_cast<std::size_t>(headerSize) + 1]);
    if (!headline)
        return fail(kHeadlineMemory);
    if (!vnx::allocateReadBuffer(c.readBuffer, static_cast<std::size_t>(wordsPerBlock)))
        return fail(vnx::kReadBuffer);

    // The header the program wrote; a file shorter than it is refused before anything is lost.
    if (int32_t r = readHeadline(fileName, headline.get(), headerSize))
        return fail(r);

    // The name kept, to tell later whether it still leads to the file (memory of its own, asked
    // for before the file is touched).
    try {
        c.path = fileName;
    } catch (const std::bad_alloc &) {
        return fail(kHeadlineMemory);
    }
    // The file anew, holding just that header; every block is written through to the disk. It is
    // open for reading too, so that what it holds can be written out should it lose its name.
    c.file = ::open(fileName, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_DSYNC, 0666);
    if (c.file < 0)
        return fail(kRecreate);
    posix_fadvise(c.file, 0, 0, POSIX_FADV_SEQUENTIAL);
    int64_t written = 0;
    int error = 0;
    if (!writeAll(c.file, headline.get(), static_cast<std::size_t>(headerSize), written, error))
        return fail(kWriteHeader);
    headline.reset();

    c.headerBytes = headerSize;
    c.blocksHandled = 0;
    setFileBytes(c, headerSize);
    {
        // The new file has lost nothing yet; until here the last record's loss stood.
        std::lock_guard lock(c.lossLock);
        c.loss = RecordLoss{};
    }

    // The display ring, zeroed.
    bool ringMade = false;
    if (!vnx::faultInjected("DisplayRing")) {
        std::lock_guard lock(c.ringLock);
        ringMade = c.ring.allocate(channelCount, ringFrames);
    }
    if (!ringMade)
        return fail(kRingMemory);

    // The record thread.
    if (!vnx::startWorker(c.thread, c.overlapped, "VnxRecord", "ServiceReadThreadRDTF", serviceReadThreadRDTF))
        return fail(vnx::kThread);
    // What the last record left unsaved goes once this one runs; a start that failed keeps it.
    closeHeld(c);
    c.active = true;
    claim.kept = true;
    return vnx::kOk;
}

VARNETRIX_API int32_t StopRDTF(void)
{
    RecordContext &c = ctx();
    // A record already closed (by an earlier stop, or by EndRDTF when it ended by itself): the
    // status of that stop, a failed release included.
    if (!c.active)
        return c.closedStatus;
    c.stopRequest.store(true, std::memory_order_release);
    c.thread.join();
    int32_t result = vnx::kOk;
    if (const int32_t end = c.endCode.load(); end != 0)
        result = 27 + end;
    result = vnx::releaseModule(c.session, result);
    freeBuffers(c);
    // A file without its name is kept open for SaveFileRDTF: closing it would lose the record.
    if (!underItsName(c, c.file)) {
        c.heldBytes = c.fileBytes;
        c.heldFile.store(c.file);
        c.file = -1;
        c.saveAttempts = 0;
    }
    closeFile(c);
    c.active = false;
    c.closedStatus = result;
    c.owner.store(kNobody, std::memory_order_release);
    return result;
}

VARNETRIX_API int32_t EndRDTF(void)
{
    RecordContext &c = ctx();
    if (!c.active || !c.finished.load(std::memory_order_acquire))
        return 0;
    // Its status stays for the caller's own stop.
    StopRDTF();
    return 1;
}

VARNETRIX_API int32_t CopySignalDataDllRDTF(int16_t *samples, int32_t frames, int32_t *pageCount,
                                            int32_t *pageNumber, const int32_t *channelOn)
{
    RecordContext &c = ctx();
    while (c.ringWanted.load(std::memory_order_acquire))
        std::this_thread::yield();
    std::lock_guard lock(c.ringLock);
    if (pageCount)
        *pageCount = c.ring.pageCount();
    if (pageNumber)
        *pageNumber = c.ring.pageNumber();
    c.ring.unpack(samples, frames, channelOn);
    return vnx::kOk;
}

VARNETRIX_API int32_t CopyLatestRDTF(int16_t *samples, int32_t rows, int32_t fromPageStart, const int32_t *channelOn,
                                     double *firstFrame, double *frames)
{
    RecordContext &c = ctx();
    while (c.ringWanted.load(std::memory_order_acquire))
        std::this_thread::yield();
    std::lock_guard lock(c.ringLock);
    const bool running = c.active && c.ring.allocated() && c.channelCount > 0;
    const vnx::DisplayRing::Span span =
        running ? c.ring.latest(std::clamp(rows, 0, kMatrixRows), fromPageStart == 1) : vnx::DisplayRing::Span{};
    if (firstFrame)
        *firstFrame = static_cast<double>(span.first);
    if (frames)
        *frames = static_cast<double>(span.end);
    if (!running)
        return 0;
    c.ring.unpackSpan(samples, span, channelOn);
    return static_cast<int32_t>(span.end - span.first);
}

VARNETRIX_API int32_t FilledRowsRDTF(int32_t *pageNumber)
{
    RecordContext &c = ctx();
    while (c.ringWanted.load(std::memory_order_acquire))
        std::this_thread::yield();
    std::lock_guard lock(c.ringLock);
    const bool running = c.active && c.ring.allocated() && c.channelCount > 0;
    if (pageNumber)
        *pageNumber = running ? c.ring.pageNumber() : 0;
    if (!running)
        return 0;
    if (c.ring.pageNumber() > 1 && !c.clearOnWrap)
        return c.ringFrames;
    return static_cast<int32_t>(std::min<int64_t>(c.ring.position() / c.channelCount, c.ringFrames));
}

VARNETRIX_API double InformationFileData(void)
{
    return ctx().byteCount.load(std::memory_order_acquire);
}

VARNETRIX_API int32_t LostFramesRDTF(double *lostFrames, double *firstGapAt, double *firstGapFrames)
{
    RecordContext &c = ctx();
    RecordLoss loss;
    {
        std::lock_guard lock(c.lossLock);
        loss = c.loss;
    }
    if (lostFrames)
        *lostFrames = static_cast<double>(loss.frames);
    if (firstGapAt)
        *firstGapAt = static_cast<double>(loss.firstGapAt);
    if (firstGapFrames)
        *firstGapFrames = static_cast<double>(loss.firstGapFrames);
    return loss.gaps;
}

VARNETRIX_API int32_t FileGoneRDTF(void)
{
    RecordContext &c = ctx();
    if (c.active)
        return underItsName(c, c.file) ? 0 : 1;
    return c.heldFile.load() >= 0 ? 1 : 0;
}

VARNETRIX_API int32_t WriteFailureRDTF(void)
{
    return ctx().writeFailure.load(std::memory_order_acquire);
}

namespace {

// Copies the whole of `from` (`size` bytes) into `to` from their starts, in chunks, counting what
// is written for SaveProgressRDTF and giving up between chunks when asked to; false with the status
// and the system's error number of the step that failed.
bool copyWhole(RecordContext &c, int from, int to, int64_t size, int32_t &status, int &error)
{
    constexpr std::size_t kChunk = std::size_t{256} << 10;
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunk]);
    if (!buffer) {
        status = kFileNotRead;
        error = ENOMEM;
        return false;
    }
    int64_t chunks = 0;
    for (off_t at = 0;;) {
        // A test hook: a disk that keeps the n-th chunk of a write-out waiting ("SaveStall#n").
        if (vnx::faultInjectedAt("SaveStall", ++chunks))
            std::this_thread::sleep_for(1s);
        if (c.saveCancel.load(std::memory_order_acquire)) {
            status = kSaveCancelled;
            error = 0;
            return false;
        }
        const auto want = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(kChunk), size - at));
        const ssize_t n = want == 0 ? 0 : ::pread(from, buffer.get(), want, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            status = kFileNotRead;
            error = errno;
            return false;
        }
        if (n == 0 && at == size)
            return true;
        if (n == 0) { // the held file is shorter than it was when the write-out began
            status = kFileNotRead;
            error = EIO;
            return false;
        }
        int64_t written = 0;
        if (!writeAll(to, buffer.get(), static_cast<std::size_t>(n), written, error)) {
            status = kFileNotWritten;
            return false;
        }
        at += n;
        c.savedBytes.store(at, std::memory_order_release);
    }
}

// Whether the byte before `size` can be read from the copy: the copy is as long as it says.
bool lastByteThere(int fd, int64_t size)
{
    if (size <= 0)
        return true;
    char byte = 0;
    ssize_t n;
    do
        n = ::pread(fd, &byte, 1, static_cast<off_t>(size - 1));
    while (n < 0 && errno == EINTR);
    return n == 1;
}

// Takes the room of `size` bytes for the copy before anything is written, so that a disk without
// it is found at once rather than after minutes of copying; a file system that cannot reserve
// room is written without.
bool reserveRoom(int fd, int64_t size, int64_t attempt, int &error)
{
    // A test hook: a disk too full for the copy ("SaveDiskFull" for every write-out, "#n" for the
    // n-th since the file became held).
    if (vnx::faultInjectedAt("SaveDiskFull", attempt)) {
        error = ENOSPC;
        return false;
    }
    if (size <= 0)
        return true;
    // The room is taken without the file growing: a write-out cut short (the program killed) leaves
    // a file as long as what it had copied, which reads as the record's beginning.
    int r;
    do
        r = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    while (r != 0 && errno == EINTR);
    if (r == 0 || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)
        return true;
    error = errno;
    return false;
}

// A test hook: the n-th request for memory of a write-out fails ("SaveMemory#n"), as an
// allocation that finds none would.
void askMemory(int64_t &requests)
{
    if (vnx::faultInjectedAt("SaveMemory", ++requests))
        throw std::bad_alloc();
}

// The copy of a write-out as it is made: the target's folder (open, so that every name is taken
// in that folder and the folder synced, with nothing to ask for once the copy is under way), the
// temporary file beside the target, and the target's name once it carries the copy. What is not
// kept goes when it ends: the temporary file, and the name if it was taken but not kept.
struct WriteOut {
    int folder = -1;
    int out = -1;
    std::string part;   // the temporary file's name in the folder
    std::string target; // the target's name in the folder
    bool partMade = false;
    bool named = false;
    bool kept = false;

    WriteOut() = default;
    WriteOut(const WriteOut &) = delete;
    WriteOut &operator=(const WriteOut &) = delete;
    ~WriteOut()
    {
        if (out >= 0)
            ::close(out);
        if (partMade)
            ::unlinkat(folder, part.c_str(), 0);
        if (named && !kept)
            ::unlinkat(folder, target.c_str(), 0);
        if (folder >= 0)
            ::close(folder);
    }
};

// Puts the finished copy under the target's name unless something is there already. Where the
// file system cannot rename without replacing, the copy gets a second name (which fails on an
// existing name just as such a rename does) and loses its first one: never a plain rename, which
// would replace a file that has appeared under the name meanwhile.
bool takeName(WriteOut &w, int &error)
{
    // A test hook: a file system without the refusing rename ("RenameNoReplace").
    if (!vnx::faultInjected("RenameNoReplace")) {
        if (::renameat2(w.folder, w.part.c_str(), w.folder, w.target.c_str(), RENAME_NOREPLACE) == 0) {
            w.partMade = false;
            w.named = true;
            return true;
        }
        error = errno;
        if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
            return false;
    }
    if (::linkat(w.folder, w.part.c_str(), w.folder, w.target.c_str(), 0) != 0) {
        error = errno;
        return false;
    }
    w.named = true;
    if (::unlinkat(w.folder, w.part.c_str(), 0) != 0) {
        error = errno;
        return false;
    }
    w.partMade = false;
    return true;
}

// Syncs the target's folder, so that the name just given outlasts a power cut. A file system that
// cannot sync a folder (EINVAL, EROFS) has nothing more to do: the name counts as synced.
bool syncFolder(const WriteOut &w, int &error)
{
    int r;
    do
        r = ::fsync(w.folder);
    while (r != 0 && errno == EINTR);
    if (r == 0 || errno == EINVAL || errno == EROFS)
        return true;
    error = errno;
    return false;
}

// The write-out itself (SaveFileRDTF), with the files the caller has taken for it. Everything it
// asks memory for is asked before anything is made on the disk; every step that cannot be done
// fails it, leaves nothing behind and keeps the file held.
int32_t writeOutHeld(RecordContext &c, const char *fileName, int held, int32_t *failure)
{
    auto failed = [&](int32_t status, int error) {
        if (failure)
            *failure = status == kSaveCancelled ? kFailNone : failureOf(error);
        return status;
    };
    const int64_t attempt = ++c.saveAttempts;
    int64_t requests = 0;

    // The size to copy is what the record wrote, not what the file system says the file holds: a
    // size reported short (0 after a fault, a file system that loses track) would copy less and
    // let the rest of the record go. A held file that cannot even be asked about is not written out.
    struct stat st{};
    if (vnx::faultInjected("SaveFileSize"))
        return failed(kFileNotRead, EIO);
    if (::fstat(held, &st) != 0)
        return failed(kFileNotRead, errno);
    // A test hook: a file system that reports the held file's size as 0 ("SaveHeldSizeZero"),
    // which the copy must not follow.
    if (vnx::faultInjected("SaveHeldSizeZero"))
        st.st_size = 0;
    const int64_t size = c.heldBytes;
    c.saveTotal.store(size, std::memory_order_release);

    // The folder and the names in it. Written beside the name first and put under it only when
    // whole, so that no half file ever carries the name; a temporary of a name of its own, never
    // one that exists.
    WriteOut w;
    askMemory(requests);
    const std::string name(fileName);
    const std::size_t slash = name.find_last_of('/');
    askMemory(requests);
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    askMemory(requests);
    w.target = slash == std::string::npos ? name : name.substr(slash + 1);
    if (w.target.empty())
        return failed(kRecreate, EISDIR);
    w.folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (w.folder < 0)
        return failed(kRecreate, errno);
    askMemory(requests);
    w.part.reserve(w.target.size() + 40);
    for (int n = 0; w.out < 0 && n < 100; ++n) {
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, ".part%ld_%d", static_cast<long>(::getpid()), n);
        w.part.assign(w.target).append(suffix);
        w.out = ::openat(w.folder, w.part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (w.out < 0 && errno != EEXIST)
            break;
    }
    if (w.out < 0)
        return failed(kRecreate, errno);
    w.partMade = true;

    int32_t status = vnx::kOk;
    int error = 0;
    if (!reserveRoom(w.out, size, attempt, error))
        return failed(kFileNotWritten, error);
    askMemory(requests);
    if (!copyWhole(c, held, w.out, size, status, error))
        return failed(status, error);
    // A test hook: a file system that loses the tail of the copy it took ("SaveShortCopy").
    if (vnx::faultInjected("SaveShortCopy") && size > 0 && ::ftruncate(w.out, static_cast<off_t>(size / 2)) != 0)
        return failed(kFileNotWritten, errno);
    // The copy holds every byte the record wrote, no fewer and no more: its size, and its last byte
    // read back from it.
    struct stat copy{};
    if (::fsync(w.out) != 0 || ::fstat(w.out, &copy) != 0)
        return failed(kFileNotWritten, errno);
    if (copy.st_size != size || !lastByteThere(w.out, size))
        return failed(kFileNotWritten, EIO);
    const int out = std::exchange(w.out, -1);
    if (::close(out) != 0)
        return failed(kFileNotWritten, errno);
    if (!takeName(w, error))
        return failed(kRecreate, error);
    // A name that might not outlast a power cut is not reported as saved: the name goes again
    // and the file stays held.
    if (!syncFolder(w, error))
        return failed(kFileNotWritten, error);
    w.kept = true;
    closeHeld(c);
    return vnx::kOk;
}

} // namespace

VARNETRIX_API int32_t SaveFileRDTF(const char *fileName, int32_t *failure)
{
    RecordContext &c = ctx();
    if (failure)
        *failure = kFailNone;
    if (!fileName || !*fileName)
        return vnx::kBadParameters;
    // One write-out at a time, and none while a record runs (or starts).
    if (!takeFiles(c, kWritingOut))
        return vnx::kThread;
    struct Done {
        RecordContext &c;
        ~Done() { c.owner.store(kNobody, std::memory_order_release); }
    } done{c};
    const int held = c.heldFile.load();
    if (held < 0)
        return kNoFileHeld;
    c.saveCancel.store(false, std::memory_order_release);
    c.savedBytes.store(0, std::memory_order_release);
    c.saveTotal.store(0, std::memory_order_release);
    // No exception leaves the library: a write-out without memory fails as any other, leaving
    // nothing behind and the file held.
    try {
        return writeOutHeld(c, fileName, held, failure);
    } catch (...) {
        if (failure)
            *failure = failureOf(ENOMEM);
        return kRecreate;
    }
}

VARNETRIX_API int32_t SaveProgressRDTF(double *written, double *total, int32_t cancel)
{
    RecordContext &c = ctx();
    const bool running = c.owner.load(std::memory_order_acquire) == kWritingOut;
    if (running && cancel == 1)
        c.saveCancel.store(true, std::memory_order_release);
    if (written)
        *written = static_cast<double>(c.savedBytes.load(std::memory_order_acquire));
    if (total)
        *total = static_cast<double>(c.saveTotal.load(std::memory_order_acquire));
    return running ? 1 : 0;
}
