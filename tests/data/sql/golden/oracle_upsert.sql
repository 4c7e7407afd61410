MERGE INTO "Orders" USING dual ON ("id"='1')
WHEN MATCHED THEN UPDATE SET "name"='O''Brien, Pat',"amount"=1234.5,"created"=to_date('15/03/2021','DD/MM/YYYY')
WHEN NOT MATCHED THEN INSERT ("id","name","amount","created")
VALUES (1,'O''Brien, Pat',1234.5,to_date('15/03/2021','DD/MM/YYYY'));
MERGE INTO "Orders" USING dual ON ("id"='2')
WHEN MATCHED THEN UPDATE SET "name"='back\\slash ]] `q`',"amount"=-7,"created"=to_date('01/12/1999','DD/MM/YYYY')
WHEN NOT MATCHED THEN INSERT ("id","name","amount","created")
VALUES (2,'back\\slash ]] `q`',-7,to_date('01/12/1999','DD/MM/YYYY'));
MERGE INTO "Orders" USING dual ON ("id"='3')
WHEN MATCHED THEN UPDATE SET "name"=null,"amount"=null,"created"=null
WHEN NOT MATCHED THEN INSERT ("id","name","amount","created")
VALUES (3,null,null,null);
