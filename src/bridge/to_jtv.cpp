#include "bridge/to_jtv.hpp"

namespace skedmill {

struct JtvBuilderState {};

bool ToJtvSummary::anything_dropped_or_changed() const { return false; }
JtvBuilder::JtvBuilder(const ToJtvOptions&) : state_(new JtvBuilderState) {}
JtvBuilder::~JtvBuilder() = default;
void JtvBuilder::add_channel(const XmltvChannel&) {}
void JtvBuilder::add_programme(const XmltvProgramme&) {}
bool JtvBuilder::finish(PairSink, void*, ToJtvSummary&) { return false; }
XmltvHandlers JtvBuilder::handlers() { return {}; }

}  // namespace skedmill
