/*
 * Builds a short MPEG movie in memory and later tells which of its frames a decoded pixel came
 * from. EncodeTestMovie owns an Encoder, whose Run sends pictures and sound to the codecs; Drain
 * carries finished packets on to the muxer, and the muxer's output lands in a Writer through the
 * two I/O callbacks. The streams must exist before the header is written, and both codecs must be
 * flushed before the trailer. One colour table serves both painting the frames and recognising
 * them.
 */
#include "tests/support/MovieFixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <numbers>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace pmk::testsupport {

namespace {

// The colours must stay far apart to survive lossy coding. The closest pairs, such as 0xE02020 and
// 0xF08000, have a squared distance of 16² + 96² + 32² = 10496, while MovieFrameIndexOf accepts at
// most 1728.
constexpr uint32_t kColours[kMovieFrames] = {0xE02020, 0x20E020, 0x2020E0, 0xE0E020, 0x20E0E0,
                                             0xE020E0, 0xF0F0F0, 0x101010, 0x808080, 0xF08000};

// An in-memory file. The position is kept apart from the size because the muxer may seek back and
// overwrite earlier bytes.
struct Writer {
    std::vector<uint8_t> bytes;
    int64_t position = 0;
};

// Grows the vector only when the write passes its end, so a write after a backward seek replaces
// bytes in place. Reporting the full size tells FFmpeg that the write succeeded.
int WritePacket(void* opaque, uint8_t* buffer, int size) {
    auto* w = static_cast<Writer*>(opaque);
    const auto end = static_cast<size_t>(w->position) + static_cast<size_t>(size);
    if (w->bytes.size() < end) w->bytes.resize(end);
    std::memcpy(w->bytes.data() + w->position, buffer, static_cast<size_t>(size));
    w->position = static_cast<int64_t>(end);
    return size;
}

int64_t SeekOutput(void* opaque, int64_t offset, int whence) {
    auto* w = static_cast<Writer*>(opaque);
    // A size query must answer without moving the position.
    if (whence & AVSEEK_SIZE) return static_cast<int64_t>(w->bytes.size());
    // The mask drops extra flag bits such as AVSEEK_FORCE and leaves the plain SEEK_SET, SEEK_CUR
    // or SEEK_END value.
    if ((whence & 3) == SEEK_SET) w->position = offset;
    else if ((whence & 3) == SEEK_CUR) w->position += offset;
    else w->position = static_cast<int64_t>(w->bytes.size()) + offset;
    return w->position;
}

// Returns false so that a caller can report and leave in one statement.
bool Fail(const char* what) {
    std::fprintf(stderr, "test movie: %s\n", what);
    return false;
}

// Owns the FFmpeg objects of one encoding. The pointers start null, so the destructor can run
// after an early return from Run at any stage.
struct Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    Writer writer;

    ~Encoder() {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (format) {
            // avformat_free_context does not release a custom I/O context, so that goes first. The
            // buffer is taken from the context because FFmpeg may have replaced the one Run
            // allocated. The streams belong to the format context and go with it.
            if (format->pb) {
                av_freep(&format->pb->buffer);
                avio_context_free(&format->pb);
            }
            avformat_free_context(format);
        }
    }

    // Moves the packets that are ready from a codec to the muxer. EAGAIN (the codec wants more
    // input) and EOF (the flush is complete) are the normal ways out, so the same loop serves both
    // ordinary frames and the final flush.
    bool Drain(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return Fail("encoding failed");
            // The muxer may choose its own stream time base when the header is written, so
            // timestamps are converted here. With a base of 1/90000, picture 3 (3/10 s) becomes
            // 27000.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's reference and leaves the packet blank, which lets
            // the loop reuse it.
            if (av_interleaved_write_frame(format, packet) < 0) return Fail("writing failed");
        }
    }

    bool Run(bool withSound) {
        if (avformat_alloc_output_context2(&format, nullptr, "mpeg", nullptr) < 0) return Fail("no MPEG muxer");
        // The buffer must come from av_malloc because FFmpeg may free or replace it. The context
        // keeps the address of writer, so the Encoder must stay where it is while encoding.
        auto* buffer = static_cast<uint8_t*>(av_malloc(4096));
        format->pb = avio_alloc_context(buffer, 4096, 1, &writer, nullptr, &WritePacket, &SeekOutput);
        packet = av_packet_alloc();
        frame = av_frame_alloc();

        const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
        if (!vcodec) return Fail("no MPEG-1 encoder");
        video = avcodec_alloc_context3(vcodec);
        video->width = kMovieWidth;
        video->height = kMovieHeight;
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        // Ticks of a tenth of a second let the frame index serve directly as the timestamp.
        video->time_base = AVRational{1, 10};
        video->framerate = AVRational{10, 1};
        video->gop_size = 4;
        // Without B-frames, packets leave the encoder in display order.
        video->max_b_frames = 0;
        // 10 fps is not among the standard MPEG-1 frame rates, so the encoder needs this relaxed
        // setting to accept it.
        video->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
        video->flags |= AV_CODEC_FLAG_QSCALE;
        // Constant quantiser 2, expressed in FFmpeg's lambda units; the fine quantiser keeps the
        // flat colours close to the table.
        video->global_quality = FF_QP2LAMBDA * 2;
        // Has to be set before the codec is opened, since that is when it decides where its
        // headers go.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(video, vcodec, nullptr) < 0) return Fail("MPEG-1 encoder refused the settings");
        videoStream = avformat_new_stream(format, nullptr);
        avcodec_parameters_from_context(videoStream->codecpar, video);
        videoStream->time_base = video->time_base;

        if (withSound) {
            const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
            if (!acodec) return Fail("no MP2 encoder");
            audio = avcodec_alloc_context3(acodec);
            audio->sample_rate = 44100;
            audio->sample_fmt = AV_SAMPLE_FMT_S16;
            audio->bit_rate = 192000;
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            av_channel_layout_copy(&audio->ch_layout, &stereo);
            audio->time_base = AVRational{1, 44100};
            if (avcodec_open2(audio, acodec, nullptr) < 0) return Fail("MP2 encoder refused the settings");
            audioStream = avformat_new_stream(format, nullptr);
            avcodec_parameters_from_context(audioStream->codecpar, audio);
            audioStream->time_base = audio->time_base;
        }
        // Comes after both streams are added, because the header fixes the set of streams.
        if (avformat_write_header(format, nullptr) < 0) return Fail("header refused");

        int64_t samplesDone = 0;
        // 44100 * 10 / 10 = 44100 samples, one second.
        const int64_t totalSamples = int64_t{44100} * kMovieFrames / 10;
        for (int i = 0; i < kMovieFrames; ++i) {
            // Pictures and sound share this frame. Unref drops the old buffer, which the encoder
            // may still reference, and resets the fields, so format and size must be set again
            // before a new buffer is requested.
            av_frame_unref(frame);
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = kMovieWidth;
            frame->height = kMovieHeight;
            if (av_frame_get_buffer(frame, 0) < 0) return Fail("no frame");
            const uint32_t c = kColours[i];
            const double r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            // BT.601 conversion to limited-range YUV. Frame 0, 0xE02020, gives Y = 93, U = 100 and
            // V = 212.
            const auto y = static_cast<uint8_t>(std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255));
            const auto u = static_cast<uint8_t>(std::lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255));
            const auto v = static_cast<uint8_t>(std::lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255));
            // Filled row by row because linesize may be larger than the visible width.
            for (int row = 0; row < kMovieHeight; ++row) std::memset(frame->data[0] + row * frame->linesize[0], y, kMovieWidth);
            // 4:2:0 chroma planes have half the width and half the height, here 32 x 24.
            for (int row = 0; row < kMovieHeight / 2; ++row) {
                std::memset(frame->data[1] + row * frame->linesize[1], u, kMovieWidth / 2);
                std::memset(frame->data[2] + row * frame->linesize[2], v, kMovieWidth / 2);
            }
            frame->pts = i;
            if (avcodec_send_frame(video, frame) < 0 || !Drain(video, videoStream)) return Fail("video frame refused");
            // Sound up to the end of this frame, interleaved with the pictures.
            while (audio && samplesDone < std::min<int64_t>(totalSamples, int64_t{44100} * (i + 1) / 10 + audio->frame_size)) {
                // Sound is kept up to one audio frame ahead of the picture. With 1152 samples per
                // frame, the first picture's limit is 4410 + 1152 = 5562, so five frames (5760
                // samples) follow it. Only whole frames are sent, so the sound ends at 39 * 1152 =
                // 44928 samples, slightly past one second.
                av_frame_unref(frame);
                frame->format = AV_SAMPLE_FMT_S16;
                frame->nb_samples = audio->frame_size;
                frame->sample_rate = 44100;
                av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout);
                if (av_frame_get_buffer(frame, 0) < 0) return Fail("no sound frame");
                auto* samples = reinterpret_cast<int16_t*>(frame->data[0]);
                for (int s = 0; s < audio->frame_size; ++s) {
                    // Time comes from the running sample count, so the sine continues without a
                    // jump between audio frames.
                    const double t = static_cast<double>(samplesDone + s) / 44100.0;
                    const auto value = static_cast<int16_t>(12000 * std::sin(2 * std::numbers::pi * 440 * t));
                    samples[2 * s] = samples[2 * s + 1] = value;
                }
                // Timestamps count samples, so this must be taken before samplesDone advances.
                frame->pts = samplesDone;
                samplesDone += audio->frame_size;
                if (avcodec_send_frame(audio, frame) < 0 || !Drain(audio, audioStream)) return Fail("sound refused");
            }
        }
        // A null frame starts the flush; Drain then collects the delayed packets until EOF.
        avcodec_send_frame(video, nullptr);
        if (!Drain(video, videoStream)) return false;
        if (audio) {
            avcodec_send_frame(audio, nullptr);
            if (!Drain(audio, audioStream)) return false;
        }
        if (av_write_trailer(format) < 0) return Fail("trailer refused");
        // Pushes what is left in the 4096-byte buffer into writer before the caller takes the
        // bytes.
        avio_flush(format->pb);
        return true;
    }
};

}  // namespace

// index must lie in 0 to kMovieFrames - 1.
uint32_t MovieFrameColour(int index) { return kColours[index]; }

// Compares squared RGB distances and ignores the pixel's top byte. On a tie the lower index wins,
// because only a smaller distance replaces the best.
int MovieFrameIndexOf(uint32_t pixel) {
    int best = -1;
    int bestDistance = 1 << 30;
    for (int i = 0; i < kMovieFrames; ++i) {
        int d = 0;
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((kColours[i] >> shift) & 0xFF);
            d += (a - b) * (a - b);
        }
        if (d < bestDistance) bestDistance = d, best = i;
    }
    // The limit equals an error of 24 in each channel, or 41 in a single one. Grey 0x404040 is
    // nearest to 0x101010 at 3 * 48² = 6912, so it gives -1.
    return bestDistance <= 3 * 24 * 24 ? best : -1;
}

std::vector<uint8_t> EncodeTestMovie(bool withSound) {
    // This sets FFmpeg's log level for the whole process, not just for this encoder.
    av_log_set_level(AV_LOG_ERROR);
    Encoder encoder;
    if (!encoder.Run(withSound)) return {};
    // A member is not moved implicitly on return, so the explicit move avoids copying the movie
    // before encoder is destroyed.
    return std::move(encoder.writer.bytes);
}

}  // namespace pmk::testsupport
