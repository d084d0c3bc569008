#include "hl7/HL7Library.h"

#include "hl7/HL7AdminSegments.h"
#include "hl7/HL7DateDisplay.h"
#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7OtherSegments.h"
#include "hl7/HL7RegistrarIntf.h"
#include "hl7/HL7RegistrationBillingSegments.h"
#include "hl7/HL7ResultSegments.h"
#include "hl7/HL7STFSegment.h"
#include "hl7/HL7Scheduling.h"
#include "hl7/HL7SegmentClasses.h"
#include "hl7/HL7ValueConversions.h"
#include "hl7/HL7ZDLSegment.h"

namespace kx {

// Defined by the build from the resource files (kx_embed_resources).
void RegisterMessageMapResource();

void RegisterHL7() {
  RegisterMessageMapResource();
  RegisterHL7Registrar();
  RegisterHL7DateDisplay();
  RegisterHL7MessageObjects();
  RegisterHL7SegmentClasses();
  RegisterResultSegments();
  RegisterHL7OtherSegments();
  RegisterHL7StaffSegments();
  RegisterHL7RoutingSegments();
  RegisterHL7SchedulingSegments();
  RegisterHL7ValueConversions();
  RegisterHL7RegistrationBillingSegments();
  RegisterHL7AdminSegments();
}

}  // namespace kx
