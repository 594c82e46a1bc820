// The hashes of an endpoint and of a profile (`std::hash`), by the records' rules over their
// described fields, defined here once; their equality is their own defaulted one.

#include "connection/ProcessorEndpoint.h"
#include "connection/ProcessorProfile.h"
#include "records/Record.h"

namespace orvane::records {

template std::size_t hashRecord(const connection::ProcessorEndpoint&);
template std::size_t hashRecord(const connection::ProcessorProfile&);

} // namespace orvane::records
