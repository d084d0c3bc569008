/* The hash column of the bad-acknowledgement errors takes a name that no
   engine reserves. */

SET SQL DIALECT 3;

SET AUTODDL ON;

ALTER TABLE SW_BadACKReportError ALTER COLUMN Hash TO ReportHash;

COMMIT WORK;
