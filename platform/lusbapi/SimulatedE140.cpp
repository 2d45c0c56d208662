/*
 * Simulates the module without a producing thread: the number of words converted so far is
 * computed from the time since START_ADC. ReadData gives each request the next range of words in
 * the stream, and a due request is filled inside a later step of ReadData or overlappedResult, so
 * nothing completes between calls. m_ guards the stream and the queue, while hardware().m guards
 * the parameters and digital lines that all module objects share. START_ADC copies those
 * parameters, and the copy holds until the next start.
 */
#include "platform/lusbapi/SimulatedE140.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace e140sim {

using lusbapi::AdcParameters;
using lusbapi::IoState;
using lusbapi::OverlappedResult;

namespace {

// Matches what acceptAdcParameters computes: one channel with a 0.01 ms delay gives 1000 / 0.01 =
// 100000 frames per second.
AdcParameters defaultAdcParameters()
{
    AdcParameters p{};
    p.channelCount = 1;
    p.controlTable[0] = lusbapi::kSingleEnded;
    p.adcRateKHz = 100.0;
    p.interFrameDelayMs = 0.01;
    p.frameRateHz = 100000.0;
    return p;
}

template <std::size_t N>
void putText(char (&field)[N], const std::string &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(N, text.size()));
}

} // namespace

Hardware &hardware()
{
    static Hardware h{{}, defaultAdcParameters(), 0, false};
    return h;
}

// Leaves `taken` untouched when it refuses a record.
bool acceptAdcParameters(const AdcParameters &in, AdcParameters &taken)
{
    if (in.clockSource > 1 || in.clockOutput > 1 || in.inputMode > 3 || in.synchroAdType > 1 ||
        in.synchroAdMode > 1 || in.channelCount < 1 || in.channelCount > 128)
        return false;
    // Entries past channelCount are not used by the stream and are not checked.
    for (int i = 0; i < in.channelCount; ++i)
        if (in.controlTable[i] > 255)
            return false;
    // The rate test is written as a negated range so that NaN is refused too; the 1e-9 admits
    // rounding in a rate meant as 100.
    if (!(in.adcRateKHz > 0.0 && in.adcRateKHz <= 100.0 + 1e-9) || !std::isfinite(in.interFrameDelayMs) ||
        in.interFrameDelayMs < 0.0 || in.interFrameDelayMs > 1000.0)
        return false;
    taken = in;
    const double conversionMs = 1.0 / in.adcRateKHz;
    taken.interFrameDelayMs = std::max(in.interFrameDelayMs, conversionMs);
    // A frame is channelCount - 1 conversions plus the delay. Four channels at 100 kHz with delay
    // 0: the delay is raised to 0.01 ms, the frame lasts 3 x 0.01 + 0.01 = 0.04 ms, and the rate
    // is 25000 Hz.
    taken.frameRateHz = 1000.0 / ((in.channelCount - 1) * conversionMs + taken.interFrameDelayMs);
    return true;
}

// model_ refers to the member settings_, not to the moved-from argument, so settings_ must stay
// declared before model_.
SimulatedE140::SimulatedE140(Settings settings) : settings_(std::move(settings)), model_(settings_) {}

SimulatedE140::~SimulatedE140() = default;

// Counts the call even when no fault is armed. The operations test it first in their conditions,
// so a call refused for another reason still counts towards n.
bool SimulatedE140::fails(Step step)
{
    const int i = static_cast<int>(step);
    const int call = ++calls_[i];
    return settings_.faults.armed[i] && (settings_.faults.nth[i] == 0 || settings_.faults.nth[i] == call);
}

bool SimulatedE140::OpenLDevice(uint16_t virtualSlot)
{
    if (fails(Step::OpenLDevice) || settings_.slot < 0 || virtualSlot != settings_.slot)
        return false;
    opened_ = true;
    return true;
}

// The object is gone whichever result is returned, so it must have been created with new and must
// not be used again. The fault is evaluated first because it needs the members.
bool SimulatedE140::ReleaseLInstance()
{
    const bool ok = !fails(Step::ReleaseLInstance);
    delete this;
    return ok;
}

// The handle is this same object seen through its other base, so it is valid only until
// ReleaseLInstance.
lusbapi::DeviceHandle *SimulatedE140::GetModuleHandle()
{
    if (fails(Step::GetModuleHandle) || !opened_)
        return lusbapi::INVALID_HANDLE_VALUE;
    return this;
}

bool SimulatedE140::GetModuleName(char *name)
{
    if (fails(Step::GetModuleName) || !opened_ || !name)
        return false;
    std::memset(name, 0, lusbapi::kModuleNameSize);
    // Copying at most one byte less than the cleared field keeps a terminating zero. The caller's
    // buffer must hold kModuleNameSize bytes.
    std::memcpy(name, settings_.name.data(), std::min<std::size_t>(settings_.name.size(), lusbapi::kModuleNameSize - 1));
    return true;
}

bool SimulatedE140::GetUsbSpeed(uint8_t *speed)
{
    if (fails(Step::GetUsbSpeed) || !opened_ || !speed)
        return false;
    *speed = static_cast<uint8_t>(settings_.usbSpeed);
    return true;
}

bool SimulatedE140::GET_MODULE_DESCRIPTION(lusbapi::ModuleDescription *d)
{
    if (fails(Step::GET_MODULE_DESCRIPTION) || !opened_ || !d)
        return false;
    std::memset(d, 0, sizeof *d);
    putText(d->module.maker, "Varnetrix");
    putText(d->module.name, settings_.name);
    putText(d->module.serial, settings_.serial);
    d->module.revision = settings_.revision;
    putText(d->module.comment, "Simulated E14-140 module");
    d->usbInterface.present = settings_.interfacePresent ? 1 : 0;
    putText(d->usbInterface.name, settings_.usbSpeed ? "USB 2.0" : "USB 1.1");
    putText(d->usbInterface.comment, "Simulated bus");
    d->mcu.present = settings_.mcuPresent ? 1 : 0;
    putText(d->mcu.name, "MCU (simulated)");
    d->mcu.clockKHz = 16000.0;
    putText(d->mcu.comment, "Simulated controller");
    d->adc.present = settings_.adcPresent ? 1 : 0;
    putText(d->adc.name, "ADC 14 bit (simulated)");
    // These are the numbers SignalModel::code applies in reverse; a reader that corrects with them
    // gets the ideal codes back, up to rounding and clipping.
    std::copy(std::begin(settings_.zeroOffset), std::end(settings_.zeroOffset), d->adc.zeroOffset);
    std::copy(std::begin(settings_.scale), std::end(settings_.scale), d->adc.scale);
    putText(d->adc.comment, "Simulated converter");
    d->dac.present = settings_.dacPresent ? 1 : 0;
    putText(d->dac.name, "DAC 12 bit (simulated)");
    d->dac.zeroOffset[0] = d->dac.zeroOffset[1] = 0.0;
    d->dac.scale[0] = d->dac.scale[1] = 1.0;
    putText(d->dac.comment, "Simulated converter");
    d->digitalIo.present = settings_.digitalPresent ? 1 : 0;
    putText(d->digitalIo.name, "TTL 16/16 (simulated)");
    d->digitalIo.inputLines = 16;
    d->digitalIo.outputLines = 16;
    putText(d->digitalIo.comment, "Simulated digital lines");
    return true;
}

bool SimulatedE140::GET_ADC_PARS(AdcParameters *parameters)
{
    if (fails(Step::GET_ADC_PARS) || !opened_ || !parameters)
        return false;
    std::lock_guard lock(hardware().m);
    *parameters = hardware().adc;
    return true;
}

bool SimulatedE140::SET_ADC_PARS(const AdcParameters *parameters)
{
    if (fails(Step::SET_ADC_PARS) || !opened_ || !parameters)
        return false;
    // Checked into a local record first, so a refused one leaves the module's parameters as they
    // were.
    AdcParameters taken{};
    if (!acceptAdcParameters(*parameters, taken))
        return false;
    std::lock_guard lock(hardware().m);
    hardware().adc = taken;
    return true;
}

bool SimulatedE140::START_ADC()
{
    if (fails(Step::START_ADC) || !opened_)
        return false;
    AdcParameters pars;
    {
        // This lock is released before m_ is taken; the two are never held together here.
        std::lock_guard lock(hardware().m);
        pars = hardware().adc;
    }
    std::lock_guard lock(m_);
    streamPars_ = pars;
    started_ = lastChange_ = Clock::now();
    running_ = true;
    frozenWords_ = 0;
    // The frame count starts again; requests already queued take the first words in order.
    lastEnd_ = 0;
    // Queued requests of 100 and 50 words get first words 0 and 100, and the next request starts
    // at 150.
    for (Pending &p : queue_) {
        p.first = lastEnd_;
        p.framesLost = 0;
        lastEnd_ += p.words;
    }
    return true;
}

bool SimulatedE140::STOP_ADC()
{
    if (fails(Step::STOP_ADC) || !opened_)
        return false;
    std::lock_guard lock(m_);
    if (running_) {
        const Clock::time_point now = Clock::now();
        // Must be read before running_ is cleared, because producedWords then returns frozenWords_
        // itself. Requests that end within the frozen count can still complete after the stop.
        frozenWords_ = producedWords(now);
        running_ = false;
        lastChange_ = now;
    }
    return true;
}

// Needs m_ held. Only whole frames count: 2.5 ms at 25000 Hz is 62.5 frames, so four channels have
// produced 62 x 4 = 248 words.
uint64_t SimulatedE140::producedWords(Clock::time_point now) const
{
    if (!running_)
        return frozenWords_;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const auto frames = static_cast<uint64_t>(std::max(0.0, seconds * streamPars_.frameRateHz));
    return frames * streamPars_.channelCount;
}

void SimulatedE140::fill(int16_t *buffer, uint64_t first, uint32_t words) const
{
    const unsigned c = std::max<unsigned>(streamPars_.channelCount, 1);
    const double rate = streamPars_.frameRateHz;
    for (uint32_t i = 0; i < words; ++i) {
        // Words are interleaved by channel, so a request may begin inside a frame: with four
        // channels, word 10 is table entry 2 of frame 2.
        const uint64_t w = first + i;
        const uint16_t entry = streamPars_.controlTable[w % c];
        // Without the single-ended flag only the low four bits select the input, 0..15.
        const int input = (entry & lusbapi::kSingleEnded) ? (entry & lusbapi::kInputMask) : (entry & 15);
        const int range = (entry >> lusbapi::kRangeShift) & 3;
        buffer[i] = model_.code(input, range, w / c, rate);
    }
}

// Needs m_ held. Ranges are handed out in rising order, so the loop can stop at the first request
// that is not due. A synchronous request has no overlapped record; its leaving the queue is what
// tells ReadData that it is done.
void SimulatedE140::completeDue(Clock::time_point now)
{
    const uint64_t produced = producedWords(now);
    while (!queue_.empty() && queue_.front().first + queue_.front().words <= produced) {
        Pending p = queue_.front();
        queue_.pop_front();
        fill(p.buffer, p.first, p.words);
        if (p.overlapped) {
            p.overlapped->wordsTransferred = p.words;
            p.overlapped->framesLost = p.framesLost;
            // Stored last with release order, so whoever sees Done with an acquire load also sees
            // the samples and counts.
            p.overlapped->state.store(IoState::Done, std::memory_order_release);
        }
    }
}

uint64_t SimulatedE140::assignFirstWord(Clock::time_point now, uint64_t &framesLost)
{
    framesLost = 0;
    // Finished requests must leave the queue first, otherwise they would pass for waiting ones and
    // hide an overflow.
    completeDue(now);
    if (queue_.empty()) {
        const uint64_t produced = producedWords(now);
        const uint64_t fifo = settings_.fifoWords;
        if (produced > lastEnd_ + fifo) {
            // Nobody was reading: the oldest words overflowed. Whole frames are lost.
            const uint64_t c = std::max<unsigned>(streamPars_.channelCount, 1);
            // Rounded up to whole frames so that the rest fits the buffer. With three channels,
            // 66000 words produced, none read and 65536 held, 464 words are too many: 155 frames,
            // or 465 words, are dropped.
            const uint64_t lostFrames = (produced - fifo - lastEnd_ + c - 1) / c;
            lastEnd_ += lostFrames * c;
            framesLost = lostFrames;
        }
    }
    return lastEnd_;
}

bool SimulatedE140::expired(const Pending &p, Clock::time_point now) const
{
    // A running clock always produces the words; only a stopped one lets a request run out of time.
    if (running_)
        return false;
    // For a request issued before the stop, the time-out runs from the stop: with 500 ms, issued
    // at 10 s and stopped at 12 s, it expires after 12.5 s.
    return now - std::max(p.issued, lastChange_) > std::chrono::milliseconds(p.timeOutMs);
}

bool SimulatedE140::ReadData(lusbapi::IoRequest *request)
{
    if (fails(Step::ReadData) || !opened_ || !request || !request->buffer || request->wordsToPass == 0)
        return false;
    // A record still tracking a queued request cannot take a second one.
    if (request->overlapped && request->overlapped->state.load() == IoState::Pending)
        return false;
    std::unique_lock lock(m_);
    Clock::time_point now = Clock::now();
    uint64_t framesLost = 0;
    const uint64_t first = assignFirstWord(now, framesLost);
    const uint64_t id = ++nextId_;
    // Synchronous requests queue as well, so both kinds receive the stream in the order of their
    // calls.
    queue_.push_back(Pending{id, request->overlapped, request->buffer, request->wordsToPass, first, now,
                             request->timeOutMs, framesLost});
    lastEnd_ = first + request->wordsToPass;
    // Reported as Pending even if the words already exist; a later completeDue fills the buffer.
    if (request->overlapped) {
        request->overlapped->wordsTransferred = 0;
        request->overlapped->framesLost = 0;
        request->overlapped->state.store(IoState::Pending, std::memory_order_release);
        return true;
    }
    // Synchronous: wait until the words are there or the time-out has passed.
    request->wordsPassed = 0;
    auto mine = [&](const Pending &q) { return q.id == id; };
    const Clock::time_point deadline = now + std::chrono::milliseconds(request->timeOutMs);
    for (;;) {
        now = Clock::now();
        completeDue(now);
        if (std::none_of(queue_.begin(), queue_.end(), mine)) {
            request->wordsPassed = request->wordsToPass;
            return true;
        }
        if (now >= deadline) {
            // Removing the request ensures that its buffer is not written after the caller has got
            // it back.
            queue_.erase(std::remove_if(queue_.begin(), queue_.end(), mine), queue_.end());
            return false;
        }
        // At most 50 ms ahead, so that a start or stop from another thread, which moves the due
        // time, is noticed.
        Clock::time_point wake = std::min(deadline, now + std::chrono::milliseconds(50));
        if (running_ && streamPars_.frameRateHz > 0) {
            // A request ending at word 1000 with four channels at 25000 Hz is due 250 frames, or
            // 10 ms, after the start. The extra 200 microseconds let the frame count get there
            // before the check.
            const double endFrame = static_cast<double>(first + request->wordsToPass) /
                                    std::max<unsigned>(streamPars_.channelCount, 1);
            const auto due = started_ + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(endFrame / streamPars_.frameRateHz));
            wake = std::min(wake, due + std::chrono::microseconds(200));
        }
        // Other calls can take m_ during the sleep.
        lock.unlock();
        std::this_thread::sleep_until(wake);
        lock.lock();
    }
}

// Polling here is what moves overlapped requests forward. An injected failure returns before the
// record is touched, so the request stays queued. wordsTransferred is set only on Complete.
OverlappedResult SimulatedE140::overlappedResult(lusbapi::Overlapped &overlapped, uint32_t &wordsTransferred)
{
    if (fails(Step::GetOverlappedResult))
        return OverlappedResult::Failed;
    std::lock_guard lock(m_);
    const Clock::time_point now = Clock::now();
    completeDue(now);
    switch (overlapped.state.load(std::memory_order_acquire)) {
    case IoState::Done:
        wordsTransferred = overlapped.wordsTransferred;
        return OverlappedResult::Complete;
    case IoState::Pending: {
        auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Pending &p) { return p.overlapped == &overlapped; });
        // An expired request leaves the queue before it is reported as failed, so its buffer is
        // not written later.
        if (it == queue_.end() || expired(*it, now)) {
            if (it != queue_.end())
                queue_.erase(it);
            overlapped.state.store(IoState::Failed);
            return OverlappedResult::Failed;
        }
        return OverlappedResult::Incomplete;
    }
    default:
        return OverlappedResult::Failed;
    }
}

// Does not complete due requests first, so words already produced for a queued request are dropped
// with it.
bool SimulatedE140::cancelIo()
{
    if (fails(Step::CancelIo))
        return false;
    std::lock_guard lock(m_);
    for (Pending &p : queue_)
        if (p.overlapped)
            p.overlapped->state.store(IoState::Cancelled);
    queue_.clear();
    return true;
}

bool SimulatedE140::ENABLE_TTL_OUT(uint8_t enable)
{
    if (fails(Step::ENABLE_TTL_OUT) || !opened_)
        return false;
    std::lock_guard lock(hardware().m);
    hardware().ttlOutEnabled = enable != 0;
    return true;
}

bool SimulatedE140::TTL_IN(uint16_t *lines)
{
    if (fails(Step::TTL_IN) || !opened_ || !lines)
        return false;
    std::lock_guard lock(hardware().m);
    *lines = (settings_.ttlLoopback && hardware().ttlOutEnabled) ? hardware().ttlOut : settings_.ttlIn;
    return true;
}

bool SimulatedE140::TTL_OUT(uint16_t lines)
{
    if (fails(Step::TTL_OUT) || !opened_)
        return false;
    std::lock_guard lock(hardware().m);
    // Stored even while the outputs are disabled; with loopback on, TTL_IN shows the value once
    // they are enabled.
    hardware().ttlOut = lines;
    return true;
}

} // namespace e140sim
