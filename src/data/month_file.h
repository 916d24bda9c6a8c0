// The steps every monthly file goes through, whatever its format.
#ifndef ZONALIS_DATA_MONTH_FILE_H
#define ZONALIS_DATA_MONTH_FILE_H

#include <wx/log.h>

#include <memory>

#include "data/data_store.h"

namespace zonalis {

template <typename Record, typename Read>
void ZonalisDataStore::LoadMonthFile(const wxString& path, std::unique_ptr<Record>& record,
                                     LoadState& state, void (ZonalisDataStore::*opened)(),
                                     Read read, const wxString& corrupt) {
  CompressedReader* reader = OpenDataFile(path);
  if (!reader) {
    state = LoadState::Missing;
    return;
  }
  (this->*opened)();
  bool overBudget = false;
  record = read(reader, MemoryBudgetLeft(), &overBudget);
  CloseCompressed(reader);
  state = record ? LoadState::Loaded : LoadState::Corrupt;
  if (overBudget)
    LogOverMemoryBudget(path);
  else if (!record)
    wxLogMessage("%s", wxString("zonalis_pi: ") + corrupt + path);
}

template <typename Record>
bool ZonalisDataStore::InstallMonthRecord(std::unique_ptr<Record>& read,
                                          std::unique_ptr<Record>& record, LoadState& state,
                                          void (ZonalisDataStore::*opened)()) {
  // The budget as the step sees it; a record it would refuse goes back to
  // the step's own reading, which refuses it with its usual message.
  if (RecordBytesAtMost(*read) > MemoryBudgetLeft()) return false;
  (this->*opened)();
  record = std::move(read);
  state = LoadState::Loaded;
  return true;
}

}  // namespace zonalis

#endif  // ZONALIS_DATA_MONTH_FILE_H
