CREATE TABLE "ParametersTableKTB" (Address INTEGER PRIMARY KEY, PN TEXT, Name TEXT, Scope TEXT, DefaultValue TEXT, Units TEXT, Remark TEXT, Attribute INTEGER);
INSERT INTO "ParametersTableKTB" VALUES (0, 'P0-00', '增益', '-10~100', '0', '', '', 1);
INSERT INTO "ParametersTableKTB" VALUES (1, 'P0-01', '增益', '-10~100', '1', '', '', 1);
INSERT INTO "ParametersTableKTB" VALUES (2, 'P0-02', '增益', '-10~100', '2', '', '', 1);
CREATE TABLE AlarmTable (Code TEXT, Name TEXT, Reason TEXT);
INSERT INTO AlarmTable VALUES ('AL-12','a','b'),('AL--1','c','d');
CREATE TABLE MotorData (Code INTEGER PRIMARY KEY, Name TEXT, RatedTorque REAL, RotorInertia REAL, TorqueConstant REAL);
INSERT INTO MotorData VALUES (108, 'a', 1.27, 0.30, 0.45), (301, 'b', 0.64, 0.17, 0.36);
