// Reading asset notes, the registry index's and every worker's commonest step:
// a typical photo note, a voice memo whose transcript runs to 200 KB, and the
// split of the front matter alone.
#include <benchmark/benchmark.h>

#include <string>

#include "core-lib/src/notes/asset_note.h"
#include "decisions/src/frontmatter/split_patterns.h"

namespace {

using namespace tessaly;

// A captioned and geocoded photo with a person's tags, as the media watcher
// and the captioning worker leave it.
const std::string kTypicalNote =
    "---\n"
    "status: done\n"
    "visual_status: done\n"
    "audio_status: not_applicable\n"
    "photo_uuid: 3F2504E0-4F89-11D3-9A0C-0305E82C3301\n"
    "local_identifier: 3F2504E0-4F89-11D3-9A0C-0305E82C3301/L0/001\n"
    "media_type: photo\n"
    "captioned_at: 2024-05-01T10:21:02.250Z\n"
    "caption: 'A golden retriever: running along a sandy beach at dusk, waves behind it'\n"
    "caption_model: openbmb/minicpm-o4.5\n"
    "md_created_at: 2024-05-01T10:20:31+02:00\n"
    "captured_at: 2024-05-01T10:20:30+02:00\n"
    "review_status: unreviewed\n"
    "detected_origin: camera\n"
    "original_filename: IMG_4821.HEIC\n"
    "life_domains:\n- family\n- leisure\n"
    "identity: ann\n"
    "registry_source: cloud\n"
    "registry_provider: icloud\n"
    "is_favorite: true\n"
    "is_hidden: false\n"
    "people:\n- Ann Berg\n- Erik Berg\n"
    "latitude: 57.6962\n"
    "longitude: 11.9797\n"
    "locality: Gothenburg\n"
    "country: Sweden\n"
    "utc_offset: 7200\n"
    "origin: camera\n"
    "albums:\n- Summer 2024\n"
    "device_make: Apple\n"
    "device_model: iPhone 12 Pro\n"
    "tags:\n- beach\n- dog\n"
    "---\n"
    "\n"
    "![[IMG_4821.HEIC]]\n"
    "\n"
    "A walk on the beach before dinner.\n";

std::string long_transcript_note() {
  std::string transcript;
  const std::string sentence = "and then we walked down to the harbour to see the boats come in, ";
  while (transcript.size() < 200 * 1024) transcript += sentence;
  return "---\nstatus: done\naudio_status: done\nsource_file: Media/voice/memo.m4a\n"
         "transcribed_at: 2024-05-01T10:20:30Z\nduration_secs: 1812.5\ntranscription: |-\n  " +
         transcript +
         "\ntranscription_language: sv\nvoice_source: app_recorded\n---\n\n"
         "## Transcription\n\n(in the front matter)\n";
}

void BM_ParseTypicalAssetNote(benchmark::State& state) {
  for (auto _ : state) {
    auto record = notes::parse_asset_frontmatter(kTypicalNote);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTypicalNote.size()));
}
BENCHMARK(BM_ParseTypicalAssetNote);

void BM_ParseNoteWith200KbTranscript(benchmark::State& state) {
  const std::string note = long_transcript_note();
  for (auto _ : state) {
    auto record = notes::parse_asset_frontmatter(note);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * note.size()));
}
BENCHMARK(BM_ParseNoteWith200KbTranscript);

void BM_SplitFrontmatterOnly(benchmark::State& state) {
  const std::string note = state.range(0) ? long_transcript_note() : kTypicalNote;
  for (auto _ : state) {
    auto parts = decisions::frontmatter::match_frontmatter_body(note);
    benchmark::DoNotOptimize(parts);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * note.size()));
}
BENCHMARK(BM_SplitFrontmatterOnly)->Arg(0)->Arg(1);

void BM_RenderTypicalAssetNote(benchmark::State& state) {
  const auto record = notes::parse_asset_frontmatter(kTypicalNote);
  const std::string body = notes::extract_frontmatter(kTypicalNote).body;
  for (auto _ : state) {
    auto text = notes::render_frontmatter_note(record, body);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_RenderTypicalAssetNote);

}  // namespace
