-- Shop database: all tables and the rows a new installation starts with.
-- Text is compared without case (NOCASE), dates are text yyyy/MM/dd so that
-- text order is date order, amounts that are compared or multiplied are REAL.
-- No key is enforced by the database: the program tests its own keys.

-- Members and cards

CREATE TABLE CustomerInfo (
  CardsName1 TEXT COLLATE NOCASE,
  pass1 TEXT COLLATE NOCASE,
  CardsType1 TEXT COLLATE NOCASE,
  Levels TEXT COLLATE NOCASE,
  CName1 TEXT COLLATE NOCASE,
  sex1 TEXT COLLATE NOCASE,
  IDNumber1 TEXT COLLATE NOCASE,
  TEL1 TEXT COLLATE NOCASE,
  Email1 TEXT COLLATE NOCASE,
  Add1 TEXT COLLATE NOCASE,
  Description1 TEXT COLLATE NOCASE,
  Birthday1 TEXT COLLATE NOCASE,
  ActivationDate1 TEXT COLLATE NOCASE,
  Validity1 TEXT COLLATE NOCASE,
  Balance REAL,
  Budget1 REAL,
  Discount TEXT COLLATE NOCASE,
  Points1 TEXT COLLATE NOCASE,
  Operator1 TEXT COLLATE NOCASE,
  MPhoto BLOB
);

CREATE TABLE MembershipLevel (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CardCode TEXT COLLATE NOCASE,
  MLevel TEXT COLLATE NOCASE,
  Discount TEXT COLLATE NOCASE
);

CREATE TABLE MBlackList (
  CardNo TEXT COLLATE NOCASE,
  MName TEXT COLLATE NOCASE,
  TID TEXT COLLATE NOCASE
);

CREATE TABLE MemberAddAndDelRecords (
  CardNO TEXT COLLATE NOCASE,
  Behavior TEXT COLLATE NOCASE,
  Operator TEXT COLLATE NOCASE,
  ADDDate TEXT COLLATE NOCASE,
  Datetimes TEXT COLLATE NOCASE
);

CREATE TABLE ChangingCardRecord (
  OriginalCard TEXT COLLATE NOCASE,
  NewCard TEXT COLLATE NOCASE,
  Operator TEXT COLLATE NOCASE,
  QueryDate TEXT COLLATE NOCASE,
  SETDate TEXT COLLATE NOCASE
);

CREATE TABLE MembershipInfoSetList (
  MemberNO TEXT COLLATE NOCASE,
  MemberName TEXT COLLATE NOCASE,
  CardType TEXT COLLATE NOCASE,
  MemberLevel TEXT COLLATE NOCASE,
  operator TEXT COLLATE NOCASE,
  QueryDate TEXT COLLATE NOCASE,
  SetDate TEXT COLLATE NOCASE
);

CREATE TABLE MembershipRenewalList (
  MemberNO TEXT COLLATE NOCASE,
  MemberName TEXT COLLATE NOCASE,
  CardType TEXT COLLATE NOCASE,
  MemberLevel TEXT COLLATE NOCASE,
  Renewal TEXT COLLATE NOCASE,
  ValidDate TEXT COLLATE NOCASE,
  operator TEXT COLLATE NOCASE,
  QueryDate TEXT COLLATE NOCASE,
  SetDate TEXT COLLATE NOCASE
);

-- Money, counted times and sales

CREATE TABLE Deposit (
  SerialNO TEXT COLLATE NOCASE,
  MemberNO TEXT COLLATE NOCASE,
  Cash REAL,
  AmountCash TEXT COLLATE NOCASE,
  Points TEXT COLLATE NOCASE,
  Operator TEXT COLLATE NOCASE,
  querydate TEXT COLLATE NOCASE,
  adddatetime TEXT COLLATE NOCASE
);

CREATE TABLE DepositMethod (
  Moneys REAL,
  Account TEXT COLLATE NOCASE
);

CREATE TABLE Prepaid (
  SerialNO1 TEXT COLLATE NOCASE,
  MemberNo1 TEXT COLLATE NOCASE,
  RechargeWay1 TEXT COLLATE NOCASE,
  Times1 TEXT COLLATE NOCASE,
  Amounts1 TEXT COLLATE NOCASE,
  Points1 TEXT COLLATE NOCASE,
  Operator TEXT COLLATE NOCASE,
  QueryDate TEXT COLLATE NOCASE,
  datetimes1 TEXT COLLATE NOCASE
);

CREATE TABLE RechargeWay (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Amounts1 TEXT COLLATE NOCASE,
  Times1 TEXT COLLATE NOCASE,
  Notes1 TEXT COLLATE NOCASE
);

CREATE TABLE ConsumerTempTable (
  ProCode TEXT COLLATE NOCASE,
  ProName TEXT COLLATE NOCASE,
  Barcode TEXT COLLATE NOCASE,
  MeasurementUnit TEXT COLLATE NOCASE,
  Qs REAL,
  UnitPrice REAL
);

CREATE TABLE ConsumerRecord (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  SerialNO TEXT COLLATE NOCASE,
  MemberCode TEXT COLLATE NOCASE,
  MemberName TEXT COLLATE NOCASE,
  SumMoney TEXT COLLATE NOCASE,
  FavorableMoney TEXT COLLATE NOCASE,
  PaidMoney TEXT COLLATE NOCASE,
  CashPay TEXT COLLATE NOCASE,
  MCardPay TEXT COLLATE NOCASE,
  CreditCardPay TEXT COLLATE NOCASE,
  Points TEXT COLLATE NOCASE,
  Cashier TEXT COLLATE NOCASE,
  QueryDate TEXT COLLATE NOCASE,
  AddDatetime TEXT COLLATE NOCASE
);

CREATE TABLE ConsumerRecordList (
  SerialNO TEXT COLLATE NOCASE,
  ProCode TEXT COLLATE NOCASE,
  ProName TEXT COLLATE NOCASE,
  Barcode TEXT COLLATE NOCASE,
  MeasurementUnit TEXT COLLATE NOCASE,
  Qs REAL,
  UnitPrice REAL,
  QueryDate TEXT COLLATE NOCASE
);

CREATE TABLE ConsumerTimeRecord (
  SerialNO TEXT COLLATE NOCASE,
  CardName1 TEXT COLLATE NOCASE,
  MemberName TEXT COLLATE NOCASE,
  CardType TEXT COLLATE NOCASE,
  CTimes TEXT COLLATE NOCASE,
  Operator1 TEXT COLLATE NOCASE,
  QueryDate TEXT COLLATE NOCASE,
  AddDateTime TEXT COLLATE NOCASE
);

CREATE TABLE Including (
  SerialNo TEXT COLLATE NOCASE,
  ShiftName TEXT COLLATE NOCASE,
  StartTime TEXT COLLATE NOCASE,
  EndTime TEXT COLLATE NOCASE,
  TCMoney TEXT COLLATE NOCASE,
  TMoney TEXT COLLATE NOCASE,
  TTMoney TEXT COLLATE NOCASE,
  TimeConsumer TEXT COLLATE NOCASE,
  TimePrepaid TEXT COLLATE NOCASE,
  GetPoint TEXT COLLATE NOCASE,
  CPoint TEXT COLLATE NOCASE,
  CashIncome TEXT COLLATE NOCASE,
  CreditCIncome TEXT COLLATE NOCASE,
  operator TEXT COLLATE NOCASE,
  Notes TEXT COLLATE NOCASE,
  QueryDate TEXT COLLATE NOCASE
);

-- Points

CREATE TABLE PointCashback (
  MemberTID TEXT COLLATE NOCASE,
  Behavior TEXT COLLATE NOCASE,
  HowPoint TEXT COLLATE NOCASE,
  CashBack TEXT COLLATE NOCASE,
  Operator TEXT COLLATE NOCASE,
  SerialNO TEXT COLLATE NOCASE,
  QueryDate TEXT COLLATE NOCASE,
  DateTimes TEXT COLLATE NOCASE
);

CREATE TABLE PointProSet (
  PID TEXT COLLATE NOCASE,
  PName TEXT COLLATE NOCASE,
  Quantity TEXT COLLATE NOCASE,
  Points TEXT COLLATE NOCASE,
  Explanation TEXT COLLATE NOCASE
);

CREATE TABLE PointsAdd (
  TID TEXT COLLATE NOCASE
);

CREATE TABLE PointSetRecord (
  TID TEXT COLLATE NOCASE,
  OperatorTime TEXT COLLATE NOCASE
);

-- Goods and stock

CREATE TABLE ProductInfo (
  ProCode TEXT COLLATE NOCASE,
  ProName TEXT COLLATE NOCASE,
  PinyinCode TEXT COLLATE NOCASE,
  Barcode TEXT COLLATE NOCASE,
  ProType TEXT COLLATE NOCASE,
  Inventory REAL,
  MeasurementUnit TEXT COLLATE NOCASE,
  Cost REAL,
  Price TEXT COLLATE NOCASE,
  MemberPrice TEXT COLLATE NOCASE,
  Notes TEXT COLLATE NOCASE
);

CREATE TABLE ProductType (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  ParentID INTEGER,
  ProType TEXT COLLATE NOCASE
);

CREATE TABLE Suppliers (
  SupplierCode TEXT COLLATE NOCASE,
  VendorName TEXT COLLATE NOCASE,
  Contacts TEXT COLLATE NOCASE,
  Phone TEXT COLLATE NOCASE,
  Fax TEXT COLLATE NOCASE,
  Mailbox TEXT COLLATE NOCASE,
  SupplierAdd TEXT COLLATE NOCASE,
  BankName TEXT COLLATE NOCASE,
  BankBranch TEXT COLLATE NOCASE,
  AccountName TEXT COLLATE NOCASE,
  BankAccount TEXT COLLATE NOCASE,
  Notes TEXT COLLATE NOCASE
);

CREATE TABLE CommodityWarehousing (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  RKCode TEXT COLLATE NOCASE,
  RKMode TEXT COLLATE NOCASE,
  RKTate TEXT COLLATE NOCASE,
  Notes TEXT COLLATE NOCASE,
  Buyers TEXT COLLATE NOCASE,
  Audit TEXT COLLATE NOCASE,
  PurchaseMoney TEXT COLLATE NOCASE
);

CREATE TABLE CommodityOutOfLibrary (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  RKCode TEXT COLLATE NOCASE,
  RKMode TEXT COLLATE NOCASE,
  RKTate TEXT COLLATE NOCASE,
  Notes TEXT COLLATE NOCASE,
  Buyers TEXT COLLATE NOCASE,
  Audit TEXT COLLATE NOCASE,
  PurchaseMoney TEXT COLLATE NOCASE
);

CREATE TABLE CommodityWarehousingList (
  RKCode TEXT COLLATE NOCASE,
  ProCode TEXT COLLATE NOCASE,
  ProName TEXT COLLATE NOCASE,
  ProType TEXT COLLATE NOCASE,
  MeasurementUnit TEXT COLLATE NOCASE,
  Inventory REAL,
  Cost REAL,
  VendorName TEXT COLLATE NOCASE,
  ProductionDate TEXT COLLATE NOCASE
);

CREATE TABLE CommodityOutOfLibraryList (
  RKCode TEXT COLLATE NOCASE,
  ProCode TEXT COLLATE NOCASE,
  ProName TEXT COLLATE NOCASE,
  ProType TEXT COLLATE NOCASE,
  MeasurementUnit TEXT COLLATE NOCASE,
  Inventory REAL,
  Cost REAL,
  VendorName TEXT COLLATE NOCASE,
  ProductionDate TEXT COLLATE NOCASE
);

CREATE TABLE CustomerReturn (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  THCode TEXT COLLATE NOCASE,
  MCode TEXT COLLATE NOCASE,
  CName TEXT COLLATE NOCASE,
  RefundAmount TEXT COLLATE NOCASE,
  THdate TEXT COLLATE NOCASE,
  THDateTimt TEXT COLLATE NOCASE,
  Audit TEXT COLLATE NOCASE,
  Operator TEXT COLLATE NOCASE,
  Notes TEXT COLLATE NOCASE
);

CREATE TABLE CustomerReturnList (
  THCode TEXT COLLATE NOCASE,
  ProCode TEXT COLLATE NOCASE,
  ProName TEXT COLLATE NOCASE,
  ProType TEXT COLLATE NOCASE,
  MeasurementUnit TEXT COLLATE NOCASE,
  Inventory REAL,
  Cost REAL
);

-- Staff and cash book

CREATE TABLE StaffInfo (
  UID TEXT COLLATE NOCASE,
  StaffID TEXT COLLATE NOCASE,
  StaffName TEXT COLLATE NOCASE,
  DeptName TEXT COLLATE NOCASE,
  Duties TEXT COLLATE NOCASE,
  Sex TEXT COLLATE NOCASE,
  BDate TEXT COLLATE NOCASE,
  InductionDate TEXT COLLATE NOCASE,
  ExitDate TEXT COLLATE NOCASE,
  Phone TEXT COLLATE NOCASE,
  CAdd TEXT COLLATE NOCASE,
  Notes TEXT COLLATE NOCASE,
  Salary TEXT COLLATE NOCASE,
  Status TEXT COLLATE NOCASE
);

CREATE TABLE AttendanceSet (
  StaffName TEXT COLLATE NOCASE,
  StartTime TEXT COLLATE NOCASE,
  EndTime TEXT COLLATE NOCASE,
  Penalties TEXT COLLATE NOCASE
);

CREATE TABLE AttendanceDetailsTemp (
  SNOCODE TEXT COLLATE NOCASE,
  SCode TEXT COLLATE NOCASE,
  SName TEXT COLLATE NOCASE,
  Shifts TEXT COLLATE NOCASE,
  GoWork TEXT COLLATE NOCASE,
  AfterWork TEXT COLLATE NOCASE,
  Status TEXT COLLATE NOCASE
);

CREATE TABLE AttendanceDetails (
  SNOCODE TEXT COLLATE NOCASE,
  SCode TEXT COLLATE NOCASE,
  SName TEXT COLLATE NOCASE,
  Shifts TEXT COLLATE NOCASE,
  GoWork TEXT COLLATE NOCASE,
  AfterWork TEXT COLLATE NOCASE,
  Status TEXT COLLATE NOCASE,
  KPDate TEXT COLLATE NOCASE
);

CREATE TABLE RewardsAndPunishmentList (
  SCode TEXT COLLATE NOCASE,
  SName TEXT COLLATE NOCASE,
  Penalties TEXT COLLATE NOCASE,
  Moneys REAL,
  Status TEXT COLLATE NOCASE,
  AddDate TEXT COLLATE NOCASE,
  Operator TEXT COLLATE NOCASE
);

CREATE TABLE MonthlySalary (
  StaffName TEXT COLLATE NOCASE,
  YearMonth TEXT COLLATE NOCASE,
  Salary TEXT COLLATE NOCASE,
  Reward TEXT COLLATE NOCASE,
  Punish TEXT COLLATE NOCASE,
  ActualPay TEXT COLLATE NOCASE,
  Dates TEXT COLLATE NOCASE
);

CREATE TABLE MonthlySalaryTemp (
  StaffName TEXT COLLATE NOCASE,
  YearMonth TEXT COLLATE NOCASE,
  Salary REAL,
  Reward REAL,
  Punish REAL,
  Dates TEXT COLLATE NOCASE
);

CREATE TABLE IncomeAndExpenseItems (
  ItemName TEXT COLLATE NOCASE,
  IEType TEXT COLLATE NOCASE,
  DoingThing TEXT COLLATE NOCASE,
  Moneys TEXT COLLATE NOCASE,
  AddDate TEXT COLLATE NOCASE,
  Operator TEXT COLLATE NOCASE
);

CREATE TABLE DetailsOfRewardAndPunishment (
  QueryDate TEXT COLLATE NOCASE
);

-- Dictionary

CREATE TABLE MeasurementType (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  ParentID INTEGER,
  MTypes TEXT COLLATE NOCASE
);

CREATE TABLE UnitOfMeasurement (
  MTypes TEXT COLLATE NOCASE,
  Units TEXT COLLATE NOCASE
);

-- System

CREATE TABLE AdminInfo (
  UserName TEXT COLLATE NOCASE,
  PW TEXT COLLATE NOCASE,
  DeptName TEXT COLLATE NOCASE,
  EmployeeName TEXT COLLATE NOCASE
);

CREATE TABLE UserRights (
  UserGroups TEXT COLLATE NOCASE,
  MenuCaptions TEXT COLLATE NOCASE,
  Rights TEXT COLLATE NOCASE
);

CREATE TABLE UnitInfo (
  UnitName TEXT COLLATE NOCASE,
  Address TEXT COLLATE NOCASE,
  Manager TEXT COLLATE NOCASE,
  Tel TEXT COLLATE NOCASE,
  EManil TEXT COLLATE NOCASE
);

-- Report scratch tables, refilled by each report run

CREATE TABLE MemberBirthdayReminder (
  CardsName1 TEXT COLLATE NOCASE,
  CName1 TEXT COLLATE NOCASE,
  Levels TEXT COLLATE NOCASE,
  CardsType1 TEXT COLLATE NOCASE,
  sex1 TEXT COLLATE NOCASE,
  Birthday1 TEXT COLLATE NOCASE,
  TEL1 TEXT COLLATE NOCASE,
  Email1 TEXT COLLATE NOCASE,
  Add1 TEXT COLLATE NOCASE,
  ActivationDate1 TEXT COLLATE NOCASE,
  Validity1 TEXT COLLATE NOCASE
);

CREATE TABLE MemberConsumerRanking (
  MemberCode TEXT COLLATE NOCASE,
  MemberName TEXT COLLATE NOCASE,
  PaidMoney REAL
);

CREATE TABLE DepositRanking (
  MemberNO TEXT COLLATE NOCASE,
  MemberName TEXT COLLATE NOCASE,
  Cash REAL
);

CREATE TABLE ProductSaleRanking (
  ProCode TEXT COLLATE NOCASE,
  ProName TEXT COLLATE NOCASE,
  MeasurementUnit TEXT COLLATE NOCASE,
  Qs TEXT COLLATE NOCASE,
  Aggregate REAL
);

CREATE TABLE SalesYearList (
  Months TEXT COLLATE NOCASE,
  MemberDeposit TEXT COLLATE NOCASE,
  MemberTDeposit TEXT COLLATE NOCASE,
  TimeMoney TEXT COLLATE NOCASE,
  MConsumerMoney TEXT COLLATE NOCASE,
  ConsumerMoney TEXT COLLATE NOCASE
);

CREATE TABLE TimeSalesYearList (
  Months TEXT COLLATE NOCASE,
  MemberPTime TEXT COLLATE NOCASE,
  MemberCTime TEXT COLLATE NOCASE,
  CTime TEXT COLLATE NOCASE
);

CREATE TABLE IncomeAndExpenseItemsYearReport (
  Months TEXT COLLATE NOCASE,
  Income TEXT COLLATE NOCASE,
  Expense TEXT COLLATE NOCASE
);

-- Member card changes under way: what each block held and is about to hold,
-- written before the card is changed and deleted with the operation's rows
-- (the rows of any operation recorded on the card delete every open row of
-- that card). A row left behind is settled when the card is read again.
-- State is empty while a row may still put the card back, '保留' once it is
-- kept for the administrator (it never drives a card write again).
-- MemberData is the member row's balance, times and points when the change
-- was recorded ('Balance|Budget1|Points1', '-' without a row): a row whose
-- member row has moved since changes no card. The program creates this table,
-- and a column it lacks, when an existing database lacks it.
CREATE TABLE IF NOT EXISTS PendingCardChange (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  ChangeID TEXT COLLATE NOCASE,
  CardSerial TEXT COLLATE NOCASE,
  MemberNO TEXT COLLATE NOCASE,
  Operation TEXT COLLATE NOCASE,
  BlockNO INTEGER,
  OldData TEXT COLLATE NOCASE,
  NewData TEXT COLLATE NOCASE,
  AddDatetime TEXT COLLATE NOCASE,
  State TEXT COLLATE NOCASE,
  MemberData TEXT COLLATE NOCASE
);

-- Lookups, the date ranges of the history lists, and the sums of the reports
-- (the wider date indexes carry the columns the reports sum, so that a
-- month's or a year's sums read only the index). The program creates every
-- index of this list that an existing database lacks when it opens it.

CREATE INDEX IF NOT EXISTS IX_CustomerInfo_CardsName1 ON CustomerInfo (CardsName1);
CREATE INDEX IF NOT EXISTS IX_CustomerInfo_Balance ON CustomerInfo (Balance);
CREATE INDEX IF NOT EXISTS IX_CustomerInfo_Budget1 ON CustomerInfo (Budget1);
CREATE INDEX IF NOT EXISTS IX_CustomerInfo_Validity1 ON CustomerInfo (Validity1);
CREATE INDEX IF NOT EXISTS IX_CustomerInfo_Birthday1 ON CustomerInfo (Birthday1);
CREATE INDEX IF NOT EXISTS IX_MBlackList_CardNo ON MBlackList (CardNo);
CREATE INDEX IF NOT EXISTS IX_MemberAddAndDelRecords_CardNO ON MemberAddAndDelRecords (CardNO);
CREATE INDEX IF NOT EXISTS IX_MemberAddAndDelRecords_ADDDate ON MemberAddAndDelRecords (ADDDate);
CREATE INDEX IF NOT EXISTS IX_ChangingCardRecord_QueryDate ON ChangingCardRecord (QueryDate);
CREATE INDEX IF NOT EXISTS IX_MembershipInfoSetList_QueryDate ON MembershipInfoSetList (QueryDate);
CREATE INDEX IF NOT EXISTS IX_MembershipRenewalList_QueryDate ON MembershipRenewalList (QueryDate);
CREATE INDEX IF NOT EXISTS IX_Deposit_MemberNO ON Deposit (MemberNO);
CREATE INDEX IF NOT EXISTS IX_Deposit_SerialNO ON Deposit (SerialNO);
CREATE INDEX IF NOT EXISTS IX_Deposit_querydate ON Deposit (querydate);
CREATE INDEX IF NOT EXISTS IX_Deposit_querydate_Cash ON Deposit (querydate, Cash, MemberNO);
CREATE INDEX IF NOT EXISTS IX_Prepaid_MemberNo1 ON Prepaid (MemberNo1);
CREATE INDEX IF NOT EXISTS IX_Prepaid_SerialNO1 ON Prepaid (SerialNO1);
CREATE INDEX IF NOT EXISTS IX_Prepaid_QueryDate ON Prepaid (QueryDate);
CREATE INDEX IF NOT EXISTS IX_Prepaid_QueryDate_Amounts1 ON Prepaid (QueryDate, Amounts1, Times1);
CREATE INDEX IF NOT EXISTS IX_ConsumerTempTable_ProCode ON ConsumerTempTable (ProCode);
CREATE INDEX IF NOT EXISTS IX_ConsumerRecord_SerialNO ON ConsumerRecord (SerialNO);
CREATE INDEX IF NOT EXISTS IX_ConsumerRecord_MemberCode ON ConsumerRecord (MemberCode);
CREATE INDEX IF NOT EXISTS IX_ConsumerRecord_QueryDate ON ConsumerRecord (QueryDate);
CREATE INDEX IF NOT EXISTS IX_ConsumerRecord_QueryDate_MemberCode ON ConsumerRecord (QueryDate, MemberCode, MemberName, PaidMoney);
CREATE INDEX IF NOT EXISTS IX_ConsumerRecord_AddDatetime ON ConsumerRecord (AddDatetime);
CREATE INDEX IF NOT EXISTS IX_ConsumerRecordList_SerialNO ON ConsumerRecordList (SerialNO);
CREATE INDEX IF NOT EXISTS IX_ConsumerRecordList_QueryDate ON ConsumerRecordList (QueryDate);
CREATE INDEX IF NOT EXISTS IX_ConsumerTimeRecord_CardName1 ON ConsumerTimeRecord (CardName1);
CREATE INDEX IF NOT EXISTS IX_ConsumerTimeRecord_QueryDate ON ConsumerTimeRecord (QueryDate);
CREATE INDEX IF NOT EXISTS IX_ConsumerTimeRecord_QueryDate_CardName1 ON ConsumerTimeRecord (QueryDate, CardName1, CTimes);
CREATE INDEX IF NOT EXISTS IX_ConsumerTimeRecord_AddDateTime ON ConsumerTimeRecord (AddDateTime);
CREATE INDEX IF NOT EXISTS IX_ConsumerTimeRecord_SerialNO ON ConsumerTimeRecord (SerialNO);
CREATE INDEX IF NOT EXISTS IX_Including_QueryDate ON Including (QueryDate);
CREATE INDEX IF NOT EXISTS IX_PointCashback_MemberTID ON PointCashback (MemberTID);
CREATE INDEX IF NOT EXISTS IX_PointCashback_SerialNO ON PointCashback (SerialNO);
CREATE INDEX IF NOT EXISTS IX_PointCashback_QueryDate ON PointCashback (QueryDate);
CREATE INDEX IF NOT EXISTS IX_ProductInfo_ProCode ON ProductInfo (ProCode);
CREATE INDEX IF NOT EXISTS IX_ProductInfo_Barcode ON ProductInfo (Barcode);
CREATE INDEX IF NOT EXISTS IX_ProductInfo_PinyinCode ON ProductInfo (PinyinCode);
CREATE INDEX IF NOT EXISTS IX_ProductInfo_ProType ON ProductInfo (ProType);
CREATE INDEX IF NOT EXISTS IX_CommodityWarehousing_RKCode ON CommodityWarehousing (RKCode);
CREATE INDEX IF NOT EXISTS IX_CommodityWarehousing_RKTate ON CommodityWarehousing (RKTate);
CREATE INDEX IF NOT EXISTS IX_CommodityOutOfLibrary_RKCode ON CommodityOutOfLibrary (RKCode);
CREATE INDEX IF NOT EXISTS IX_CommodityOutOfLibrary_RKTate ON CommodityOutOfLibrary (RKTate);
CREATE INDEX IF NOT EXISTS IX_CommodityWarehousingList_RKCode ON CommodityWarehousingList (RKCode);
CREATE INDEX IF NOT EXISTS IX_CommodityWarehousingList_ProCode ON CommodityWarehousingList (ProCode);
CREATE INDEX IF NOT EXISTS IX_CommodityOutOfLibraryList_RKCode ON CommodityOutOfLibraryList (RKCode);
CREATE INDEX IF NOT EXISTS IX_CustomerReturn_THCode ON CustomerReturn (THCode);
CREATE INDEX IF NOT EXISTS IX_CustomerReturn_THdate ON CustomerReturn (THdate);
CREATE INDEX IF NOT EXISTS IX_CustomerReturnList_THCode ON CustomerReturnList (THCode);
CREATE INDEX IF NOT EXISTS IX_StaffInfo_StaffID ON StaffInfo (StaffID);
CREATE INDEX IF NOT EXISTS IX_AttendanceDetails_KPDate ON AttendanceDetails (KPDate);
CREATE INDEX IF NOT EXISTS IX_RewardsAndPunishmentList_AddDate ON RewardsAndPunishmentList (AddDate);
CREATE INDEX IF NOT EXISTS IX_IncomeAndExpenseItems_AddDate ON IncomeAndExpenseItems (AddDate);
CREATE INDEX IF NOT EXISTS IX_UnitOfMeasurement_MTypes ON UnitOfMeasurement (MTypes);
CREATE INDEX IF NOT EXISTS IX_AdminInfo_UserName ON AdminInfo (UserName);
CREATE INDEX IF NOT EXISTS IX_UserRights_UserGroups ON UserRights (UserGroups);

-- Rows of a new installation

-- The built-in super user: no password yet, the login asks for the first one.
INSERT INTO AdminInfo (UserName, PW, DeptName, EmployeeName) VALUES ('admin', NULL, '超级用户', '凯途');

INSERT INTO ProductType (ID, ParentID, ProType) VALUES (1, 0, '全部类别');

INSERT INTO MembershipLevel (CardCode, MLevel, Discount) VALUES ('01', '普通会员', '1');

INSERT INTO UnitInfo (UnitName, Address, Manager, Tel, EManil) VALUES ('', '', '', '', '');

-- Dictionary categories: one root grouping the value lists.
INSERT INTO MeasurementType (ID, ParentID, MTypes) VALUES (1, 0, '数据字典');
INSERT INTO MeasurementType (ID, ParentID, MTypes) VALUES (2, 1, '计量单位');
INSERT INTO MeasurementType (ID, ParentID, MTypes) VALUES (3, 1, '入库方式');
INSERT INTO MeasurementType (ID, ParentID, MTypes) VALUES (4, 1, '出库方式');
INSERT INTO MeasurementType (ID, ParentID, MTypes) VALUES (5, 1, '部门设置');
INSERT INTO MeasurementType (ID, ParentID, MTypes) VALUES (6, 1, '职务设置');
INSERT INTO MeasurementType (ID, ParentID, MTypes) VALUES (7, 1, '收支项目');
INSERT INTO MeasurementType (ID, ParentID, MTypes) VALUES (8, 1, '班次设置');

-- Base stock modes, which the dictionary never deletes.
INSERT INTO UnitOfMeasurement (MTypes, Units) VALUES ('入库方式', '采购入库');
INSERT INTO UnitOfMeasurement (MTypes, Units) VALUES ('入库方式', '客户退货');
INSERT INTO UnitOfMeasurement (MTypes, Units) VALUES ('出库方式', '销售出库');
INSERT INTO UnitOfMeasurement (MTypes, Units) VALUES ('出库方式', '盘损出库');
INSERT INTO UnitOfMeasurement (MTypes, Units) VALUES ('出库方式', '供应商退货');

-- A few common units of measure, so that a new shop can save its first
-- product; the dictionary adds more and deletes any not in use.
INSERT INTO UnitOfMeasurement (MTypes, Units) VALUES ('计量单位', '个');
INSERT INTO UnitOfMeasurement (MTypes, Units) VALUES ('计量单位', '件');
INSERT INTO UnitOfMeasurement (MTypes, Units) VALUES ('计量单位', '盒');
INSERT INTO UnitOfMeasurement (MTypes, Units) VALUES ('计量单位', '袋');
INSERT INTO UnitOfMeasurement (MTypes, Units) VALUES ('计量单位', '千克');

-- Menu rights: every group starts with every second-level menu item allowed.

INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员消费排行榜', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员存款排行榜', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '商品销售排行榜', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '营业年消费明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '营业年计次消费明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '经营状况', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '退出', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '前台收银', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员计次消费(自动化)', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '收银交班', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '班次查询', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员消费查询明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员计次消费查询明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '获取会员卡片信息', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员发卡', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员存款', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '计次充值', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员提现', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员密码修改/清除', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员销卡', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员有效期续期', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员换卡', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员批量发卡/销卡', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员信息变更', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员黑名单', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员开卡明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员存款明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员计次充值明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员提现明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员换卡明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员销卡明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员续期明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员信息更变明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员生日提醒', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员余额不足提醒', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员余次不足提醒', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员即将到期提醒', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '员工管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '考勤设置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '员工考勤', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '考勤明细', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '员工奖罚', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '奖罚明细', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '月薪核算', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '商品入库', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '商品出库', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '顾客退货', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '库存盘查', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '商品入库汇总报表(商品方式)', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '商品入库汇总报表(入库方式)', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '商品出库汇总报表(商品方式)', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '商品出库汇总报表(出库方式)', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '收支登记', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '收支明细', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '收支项目年报表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员积分设置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '礼品设置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员积分修改/清零', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '积分返现/返次/兑换礼品查询', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员积分返现', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员积分返次', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员积分兑换礼品', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '本单位信息', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '供应商管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '商品品种管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员等级设置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '会员存款方式', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '计次充值方式', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '修改登录密码', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '系统用户管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '数据字典管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '数据库管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '系统参数配置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '用户参数配置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '关于本软件', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '软件教程', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('管理员', '操作向导', '1');

INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员消费排行榜', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员存款排行榜', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '商品销售排行榜', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '营业年消费明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '营业年计次消费明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '经营状况', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '退出', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '前台收银', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员计次消费(自动化)', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '收银交班', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '班次查询', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员消费查询明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员计次消费查询明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '获取会员卡片信息', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员发卡', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员存款', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '计次充值', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员提现', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员密码修改/清除', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员销卡', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员有效期续期', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员换卡', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员批量发卡/销卡', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员信息变更', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员黑名单', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员开卡明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员存款明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员计次充值明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员提现明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员换卡明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员销卡明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员续期明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员信息更变明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员生日提醒', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员余额不足提醒', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员余次不足提醒', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员即将到期提醒', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '员工管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '考勤设置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '员工考勤', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '考勤明细', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '员工奖罚', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '奖罚明细', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '月薪核算', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '商品入库', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '商品出库', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '顾客退货', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '库存盘查', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '商品入库汇总报表(商品方式)', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '商品入库汇总报表(入库方式)', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '商品出库汇总报表(商品方式)', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '商品出库汇总报表(出库方式)', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '收支登记', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '收支明细', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '收支项目年报表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员积分设置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '礼品设置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员积分修改/清零', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '积分返现/返次/兑换礼品查询', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员积分返现', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员积分返次', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员积分兑换礼品', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '本单位信息', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '供应商管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '商品品种管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员等级设置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '会员存款方式', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '计次充值方式', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '修改登录密码', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '系统用户管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '数据字典管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '数据库管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '系统参数配置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '用户参数配置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '关于本软件', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '软件教程', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('运营组', '操作向导', '1');

INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员消费排行榜', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员存款排行榜', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '商品销售排行榜', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '营业年消费明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '营业年计次消费明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '经营状况', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '退出', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '前台收银', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员计次消费(自动化)', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '收银交班', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '班次查询', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员消费查询明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员计次消费查询明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '获取会员卡片信息', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员发卡', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员存款', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '计次充值', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员提现', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员密码修改/清除', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员销卡', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员有效期续期', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员换卡', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员批量发卡/销卡', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员信息变更', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员黑名单', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员开卡明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员存款明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员计次充值明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员提现明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员换卡明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员销卡明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员续期明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员信息更变明细表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员生日提醒', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员余额不足提醒', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员余次不足提醒', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员即将到期提醒', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '员工管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '考勤设置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '员工考勤', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '考勤明细', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '员工奖罚', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '奖罚明细', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '月薪核算', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '商品入库', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '商品出库', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '顾客退货', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '库存盘查', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '商品入库汇总报表(商品方式)', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '商品入库汇总报表(入库方式)', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '商品出库汇总报表(商品方式)', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '商品出库汇总报表(出库方式)', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '收支登记', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '收支明细', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '收支项目年报表', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员积分设置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '礼品设置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员积分修改/清零', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '积分返现/返次/兑换礼品查询', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员积分返现', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员积分返次', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员积分兑换礼品', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '本单位信息', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '供应商管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '商品品种管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员等级设置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '会员存款方式', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '计次充值方式', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '修改登录密码', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '系统用户管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '数据字典管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '数据库管理', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '系统参数配置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '用户参数配置', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '关于本软件', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '软件教程', '1');
INSERT INTO UserRights (UserGroups, MenuCaptions, Rights) VALUES ('收银员', '操作向导', '1');
