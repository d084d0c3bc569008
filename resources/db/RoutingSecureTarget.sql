/* Routing records name their secure-messaging endpoint (an SMD_URI key) and
   whether secure messaging is active for them. */

SET SQL DIALECT 3;

SET AUTODDL ON;

ALTER TABLE HL7DELIVERY_SETUP ADD SMD_ACTIVE CHAR(1);
ALTER TABLE HL7DELIVERY_SETUP ADD SMD_TARGET_URI FKEY;

COMMIT WORK;
