/* The creation set ends here: the base schema is database version 10. */
INSERT INTO HL7VERSION (GUID_KEY, CREATE_DATE, VERSION) VALUES (10, CURRENT_DATE, 10)
