// SPDX-License-Identifier: MIT
// hostdisk's words for what a run reports: each file's console line (its name, its data set,
// the record counter, the count once stored), the refusal of a name in use, the notes on its
// source text, and what the line gives way to when a stop meets the file.
#pragma once

#include "base/run_events.h"
#include "base/settings.h"

class console_events final : public run_events {
  public:
    // settings: the run's, for what the notes say (the source encoding asked for).
    explicit console_events(const settings_record& settings) : settings_(settings) {}

    void file_begun(const std::string& file_name) override;
    void file_undated() override;
    void data_set_named(const std::string& data_set_name) override;
    void record_counted(long count) override;
    void file_stored(long records, std::int32_t label_sector, int label_half) override;
    void file_refused(const std::string& full_path, const std::string& data_set_name) override;
    void source_noted(const std::string& file_name, const source_text_notes& notes) override;
    void conversion_stopped(stop_stage stage) override;

  private:
    const settings_record& settings_;
};
